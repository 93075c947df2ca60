#!/usr/bin/env python3
"""A data folder of a heavy user, made through the core (build/velkin-call):

    bench/page/make_folder.py DIR [TASKS]
    bench/page/make_folder.py --edits DIR

TASKS (100,000) tasks in 30 projects: 1,676 open (300 of them planned for one of the last
20 days, so the daily review is due; 200 on the next days), 88,497 done over the last four
weeks and the rest done 31 to 700 days ago. The review is marked as last shown yesterday.

With --edits, the browser bench's data for its edits: 2,000 open tasks in eight projects and
No project, 500 of them on this week's days; the review is marked as shown today."""

import datetime
import json
import subprocess
import sys
import time

DAY_MS = 86_400_000
OPEN = 1_676
OVERDUE = 300
RECENT = 88_497
PROJECTS = 30


def edits_folder(folder, core, call) -> int:
    today = datetime.date.today()
    monday = today - datetime.timedelta(days=today.weekday())
    projects = [call("project_create", {"name": f"Project {p + 1}"})["id"] for p in range(8)]
    for i in range(2_000):
        k = i % 9
        call("task_create", {"input": {
            "title": f"Task {i + 1} {'with a somewhat longer title to wrap' if i % 3 == 0 else 'short'}",
            "project_id": None if k == 8 else projects[k],
            "scheduled_date": (monday + datetime.timedelta(days=i % 7)).isoformat() if i < 500 else None,
            "planned_minutes": 30 if i % 4 == 0 else None,
            "next_step": "Pick up where the notes end" if i % 5 == 0 else None,
            "notes": "Some notes about the task." if i % 6 == 0 else None,
        }})
    call("settings_set", {"key": "review.last_shown_date", "value": today.isoformat()})
    core.stdin.close()
    core.wait()
    print(f"2000 open tasks in {folder}")
    return 0


def main() -> int:
    edits = len(sys.argv) == 3 and sys.argv[1] == "--edits"
    if len(sys.argv) not in (2, 3) or (sys.argv[1].startswith("-") and not edits):
        print(__doc__, file=sys.stderr)
        return 2
    folder = sys.argv[2] if edits else sys.argv[1]
    core = subprocess.Popen(["build/velkin-call", "--data-dir", folder], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True, bufsize=1)

    def line(text: str) -> None:
        core.stdin.write(text + "\n")

    def call(name: str, args: dict) -> dict:
        line(f"call {name} {json.dumps(args)}")
        while True:
            answer = core.stdout.readline()
            if not answer:
                raise SystemExit(f"velkin-call ended at {name}")
            if answer.startswith("ok "):
                return json.loads(answer[3:])
            if answer.startswith(("err ", "refused ")):
                raise SystemExit(f"{name}: {answer.strip()}")

    if edits:
        return edits_folder(folder, core, call)
    tasks = int(sys.argv[2]) if len(sys.argv) == 3 else 100_000
    recent = min(RECENT, tasks - OPEN)
    older = tasks - OPEN - recent
    now = int(time.time() * 1000)
    today = datetime.date.today()
    projects = [call("project_create", {"name": f"Project {p + 1}"})["id"] for p in range(PROJECTS)]

    def project(i: int):
        k = i % (PROJECTS + 1)
        return None if k == PROJECTS else projects[k]

    def done(count: int, first: int, last: int, title: str) -> None:
        for i in range(count):
            line(f"clock {first + (last - first) * (i + 1) // max(count, 1)}")
            task = call("task_create", {"input": {"title": f"{title} {i + 1}", "project_id": project(i)}})
            call("task_complete", {"id": task["id"]})

    done(older, now - 700 * DAY_MS, now - 31 * DAY_MS, "Old")
    done(recent, now - 28 * DAY_MS, now, "Done")
    line(f"clock {now}")
    for i in range(OPEN):
        if i < OVERDUE:
            day = (today - datetime.timedelta(days=1 + i % 20)).isoformat()
        elif i < OVERDUE + 200:
            day = (today + datetime.timedelta(days=i % 5)).isoformat()
        else:
            day = None
        call("task_create", {"input": {"title": f"Open {i + 1}", "project_id": project(i), "scheduled_date": day}})
    yesterday = (today - datetime.timedelta(days=1)).isoformat()
    call("settings_set", {"key": "review.last_shown_date", "value": yesterday})
    core.stdin.close()
    core.wait()
    print(f"{tasks} tasks in {folder}: {OPEN} open ({OVERDUE} due for review), {recent} done in the last four weeks")
    return 0


if __name__ == "__main__":
    sys.exit(main())
