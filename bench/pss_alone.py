#!/usr/bin/env python3
"""PSS in MB of the given processes as if nothing else ran: a resident page counts in full
for a process that alone maps it, and is split only among the given processes that map it.
The kernel's PSS also splits library pages with every other process on the machine that
maps them, so it moves with whatever else runs. Reading page frame numbers needs root;
without them this prints "-". Used by bench/desktop.sh."""
import struct
import sys
from collections import Counter

PRESENT = 1 << 63
PFN = (1 << 55) - 1


def frames_of(pid):
    seen = set()
    with open(f"/proc/{pid}/smaps") as smaps, open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        start = end = 0
        for line in smaps:
            head = line.split()[0]
            if "-" in head and not head.endswith(":"):
                start, end = (int(x, 16) for x in head.split("-"))
            elif head == "Rss:" and int(line.split()[1]) > 0:
                pagemap.seek(start // 4096 * 8)
                for (entry,) in struct.iter_unpack("Q", pagemap.read((end - start) // 4096 * 8)):
                    if entry & PRESENT:
                        seen.add(entry & PFN)
    return seen


frames = []
for pid in sys.argv[1:]:
    try:
        frames.append(frames_of(pid))
    except OSError:
        pass
if not frames or any(s <= {0} for s in frames):
    print("-")
    sys.exit()
count = Counter(f for s in frames for f in s)
print(f"{sum(1 / count[f] for s in frames for f in s) * 4096 / 2**20:.1f}")
