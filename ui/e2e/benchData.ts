// Large data folders for the page's benchmarks, made through the core in batches.

import type { Core } from "./harness";

const CHUNK = 2_000;

// `count` tasks made and completed, the completion times spread from `from` to `to` (epoch
// ms, one batch at a time on the core's clock); the clock is left at `to`.
export async function doneTasks(core: Core, count: number, from: number, to: number, input: (i: number) => Record<string, unknown>) {
  for (let start = 0; start < count; start += CHUNK) {
    const n = Math.min(CHUNK, count - start);
    await core.setClock(Math.round(from + ((to - from) * (start + n)) / count));
    const made = (await core.batch(
      Array.from({ length: n }, (_, i) => ({ invoke: "task_create", args: { input: input(start + i) } })),
    )) as { ok: boolean; value: { id: string } }[];
    await core.batch(made.map((r) => ({ invoke: "task_complete", args: { id: r.value.id } })));
  }
  await core.setClock(to);
}

// `count` open tasks, made in batches.
export async function openTasks(core: Core, count: number, input: (i: number) => Record<string, unknown>) {
  for (let start = 0; start < count; start += CHUNK) {
    const n = Math.min(CHUNK, count - start);
    await core.batch(Array.from({ length: n }, (_, i) => ({ invoke: "task_create", args: { input: input(start + i) } })));
  }
}
