/*
 * Declares the readers that turn a command's JSON arguments into typed task inputs, and the reply
 * shared by commands answering with one task.
 */
#pragma once

#include <vector>

#include "commands/args.h"
#include "lib/json.h"
#include "tasks/checklist.h"
#include "tasks/task_input.h"
#include "tasks/task_store.h"

namespace velkin {

Decoded<NewTask> read_new_task(const Json& v);
Decoded<TaskPatch> read_task_patch(const Json& v);
Decoded<std::vector<ChecklistInput>> read_checklist_inputs(const Json& v);

CommandReply respond_task(const Result<Task>& result);

}  // namespace velkin
