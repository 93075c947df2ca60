#!/usr/bin/env python3
"""PSS in MB of the given processes as if nothing else ran on the machine:

    pss_alone.py PID... [--with PID...]

A resident page is split only among the given processes that map it, and among the
processes after --with (the display server the program draws on, say) that map it too,
though those are not counted. The kernel's PSS also splits library pages with every other
process on the machine that maps them, so it moves with whatever else runs. Prints two
figures: shared with the --with processes, and shared only among the counted ones.
Reading page frame numbers needs root; without them this prints "- -". Used by
bench/desktop.sh."""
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


def read(pids):
    out = []
    for pid in pids:
        try:
            out.append(frames_of(pid))
        except OSError:
            pass
    return out


args = sys.argv[1:]
cut = args.index("--with") if "--with" in args else len(args)
own, others = read(args[:cut]), read(args[cut + 1:])
if not own or any(s <= {0} for s in own):
    print("- -")
    sys.exit()
alone = Counter(f for s in own for f in s)
shared = alone + Counter(f for s in others for f in s)


def mb(count):
    return sum(1 / count[f] for s in own for f in s) * 4096 / 2**20


print(f"{mb(shared):.1f} {mb(alone):.1f}")
