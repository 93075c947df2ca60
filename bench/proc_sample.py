#!/usr/bin/env python3
"""Samples a program's process tree for bench/desktop.sh.

  proc_sample.py wakeups SECS ROOT_PID
      Wake-ups a second over SECS seconds: context switches (voluntary and involuntary)
      summed over every thread of every process of the tree, read from
      /proc/<pid>/task/<tid>/status every 0.2 s. A thread that starts meanwhile counts from
      zero; one that ends counts up to its last sample. Prints
        total <per second>
        involuntary <per second>                (of those, the preempted)
        proc <pid>:<name> <per second>          (each process, largest first)
        thread <process>/<thread> <per second>  (the largest threads)

  proc_sample.py anon SECS EVERY ROOT_PID
      Anonymous memory (RssAnon) of all processes of the tree every EVERY seconds for SECS
      seconds; prints the least-squares slope in MB a minute, then the first and last
      figures in MB:
        slope <MB/min> first <MB> last <MB> samples <n>
        proc <name> slope <MB/min> first <MB> last <MB>   (each process)
"""
import os
import sys
import time


def tree(root):
    pids, frontier = [root], [root]
    while frontier:
        nxt = []
        for p in frontier:
            try:
                for t in os.listdir(f"/proc/{p}/task"):
                    with open(f"/proc/{p}/task/{t}/children") as f:
                        nxt += [int(c) for c in f.read().split()]
            except OSError:
                pass
        pids += nxt
        frontier = nxt
    return pids


def status(path):
    fields = {}
    try:
        with open(path) as f:
            for line in f:
                k, _, v = line.partition(":")
                fields[k] = v.strip()
    except OSError:
        return None
    return fields


def switches(root):
    """{(pid, tid): (process name, thread name, switches)} of every thread now."""
    out = {}
    for p in tree(root):
        ps = status(f"/proc/{p}/status")
        if not ps:
            continue
        try:
            tids = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for t in tids:
            s = status(f"/proc/{p}/task/{t}/status")
            if not s or "voluntary_ctxt_switches" not in s:
                continue
            v, nv = int(s["voluntary_ctxt_switches"]), int(s["nonvoluntary_ctxt_switches"])
            out[(p, int(t))] = (ps["Name"], s["Name"], v + nv, nv)
    return out


def wakeups(secs, root):
    start = switches(root)
    last = dict(start)
    t0 = time.monotonic()
    end = t0 + secs
    while time.monotonic() < end:
        time.sleep(min(0.2, max(0.0, end - time.monotonic())))
        last.update(switches(root))
    span = time.monotonic() - t0
    procs, threads, total, involuntary = {}, {}, 0, 0
    for key, (pname, tname, n, nv) in last.items():
        d = n - (start[key][2] if key in start else 0)
        total += d
        involuntary += nv - (start[key][3] if key in start else 0)
        pk = f"{key[0]}:{pname}"
        procs[pk] = procs.get(pk, 0) + d
        # The main thread apart from the unnamed ones that carry the process's name.
        tk = f"{pname}/{'main' if key[0] == key[1] else tname}"
        threads[tk] = threads.get(tk, 0) + d
    print(f"total {total / span:.1f}")
    print(f"involuntary {involuntary / span:.1f}")
    for k, v in sorted(procs.items(), key=lambda kv: -kv[1]):
        print(f"proc {k} {v / span:.1f}")
    for k, v in sorted(threads.items(), key=lambda kv: -kv[1])[:6]:
        if v > 0:
            print(f"thread {k} {v / span:.1f}")


def anon_kb(root):
    """{process name: RssAnon in kB} of every process of the tree."""
    kb = {}
    for p in tree(root):
        s = status(f"/proc/{p}/status")
        if s and "RssAnon" in s:
            kb[s["Name"]] = kb.get(s["Name"], 0) + int(s["RssAnon"].split()[0])
    return kb


def slope_of(xs, ys):
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    sxx = sum((x - mx) ** 2 for x in xs)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx if sxx > 0 else 0.0


def anon(secs, every, root):
    xs, samples = [], []
    t0 = time.monotonic()
    while True:
        now = time.monotonic() - t0
        xs.append(now / 60)
        samples.append(anon_kb(root))
        if now + every > secs:
            break
        time.sleep(max(0.0, t0 + now + every - time.monotonic()))
    ys = [sum(s.values()) / 1024 for s in samples]
    print(f"slope {slope_of(xs, ys):.3f} first {ys[0]:.1f} last {ys[-1]:.1f} samples {len(xs)}")
    for name in sorted(samples[0]):
        each = [s.get(name, 0) / 1024 for s in samples]
        print(f"proc {name} slope {slope_of(xs, each):.3f} first {each[0]:.1f} last {each[-1]:.1f}")


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "wakeups":
        wakeups(float(sys.argv[2]), int(sys.argv[3]))
    elif mode == "anon":
        anon(float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit(f"unknown mode {mode}")
