/*
 * Turns JSON arguments into the task structures and a task result back into a reply. Each reader
 * pulls its fields through a RecordReader in a fixed order and checks ok() once at the end, so a
 * half-filled structure is not passed on as a success.
 */
#include "commands/task_records.h"

#include "commands/record_reader.h"

namespace velkin {

Decoded<NewTask> read_new_task(const Json& v) {
  RecordReader r(v, "NewTask");
  NewTask t;
  t.scheduled_date = r.opt_text("scheduled_date");
  t.project_id = r.opt_text("project_id");
  // The only required field; the others may be absent or null.
  t.title = r.text("title");
  t.notes = r.opt_text("notes");
  t.planned_minutes = r.opt_integer("planned_minutes");
  t.next_step = r.opt_text("next_step");
  if (!r.ok()) return Decoded<NewTask>::fail(r.reason());
  return Decoded<NewTask>::ok(std::move(t));
}

Decoded<TaskPatch> read_task_patch(const Json& v) {
  RecordReader r(v, "TaskPatch");
  TaskPatch p;
  p.scheduled_date = r.patch_text("scheduled_date");
  p.project_id = r.patch_text("project_id");
  // The title has no cleared state: null counts as absent here, while "notes": null arrives as a
  // present but empty value.
  p.title = r.opt_text("title");
  p.notes = r.patch_text("notes");
  p.planned_minutes = r.patch_integer("planned_minutes");
  p.next_step = r.patch_text("next_step");
  if (!r.ok()) return Decoded<TaskPatch>::fail(r.reason());
  return Decoded<TaskPatch>::ok(std::move(p));
}

Decoded<std::vector<ChecklistInput>> read_checklist_inputs(const Json& v) {
  return read_list<ChecklistInput>(v, [](const Json& e) {
    // Every element gets a fresh reader, so a reason belongs to one entry.
    RecordReader r(e, "ChecklistInput");
    ChecklistInput in;
    in.id = r.opt_text("id");
    in.text = r.text("text");
    in.done = r.boolean("done");
    if (!r.ok()) return Decoded<ChecklistInput>::fail(r.reason());
    return Decoded<ChecklistInput>::ok(std::move(in));
  });
}

CommandReply respond_task(const Result<Task>& result) {
  if (!result) return CommandReply::error(result.error());
  return CommandReply::success(serialize_task(*result));
}

}  // namespace velkin
