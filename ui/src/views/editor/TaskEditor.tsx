import { useMemo, useState } from "react";
import { useStore } from "zustand";
import type { Project, Task } from "../../bridge/types";
import { Overlay } from "../../components/Overlay";
import type { SelectOption } from "../../components/Select";
import { byOrder } from "../../helpers/order";
import { projectsStore } from "../../stores/projectsStore";
import { SessionDetailDialog } from "../stats/SessionDetailDialog";
import { ChecklistEditor } from "./ChecklistEditor";
import { SessionHistory } from "./SessionHistory";
import { TaskDetails } from "./TaskDetails";
import { EditorActions, EditorWorkspace, PickupFields, RepeatSection, TaskFields } from "./TaskEditorSections";
import { useTaskEditor } from "./useTaskEditor";

export function projectOptions(projects: readonly Project[], drafted: string): SelectOption[] {
  const shown = projects.filter((p) => p.status === "active" || p.id === drafted).sort(byOrder);
  return [
    { value: "", label: "No project", color: "no-project" },
    ...shown.map((p) => ({
      value: p.id,
      label: p.status === "archived" ? `${p.name} (archived project)` : p.name,
      color: p.color,
    })),
  ];
}

// One task's editor: everything is a draft until Save.
export function TaskEditor({ task, onClose, navigate }: { task: Task; onClose: () => void; navigate: (view: string) => void }) {
  const projects = useStore(projectsStore, (s) => s.projects);
  const model = useTaskEditor(task, onClose, navigate);
  const { drafts, checklist, workspace, repeat, busy } = model;
  const [session, setSession] = useState<string | null>(null);
  const options = useMemo(() => projectOptions(projects, drafts.project), [projects, drafts.project]);

  if (session !== null) return <SessionDetailDialog sessionId={session} onClose={() => setSession(null)} />;

  if (task.status !== "todo") {
    return (
      <TaskDetails
        task={task}
        project={projects.find((p) => p.id === task.project_id)}
        checklist={checklist.loaded}
        checklistError={checklist.error}
        rule={repeat.rule}
        ruleError={repeat.ruleError}
        workspace={workspace.loaded}
        workspaceError={workspace.error}
        onOpenSession={setSession}
        onClose={onClose}
      />
    );
  }

  return (
    <Overlay label="Edit task" onDismiss={model.actions.dismiss}>
      <form className="editor task-editor" onSubmit={(e) => void model.actions.save(e)}>
        <h2>Edit task</h2>
        <TaskFields taskId={task.id} drafts={drafts} options={options} set={model.set} />
        <ChecklistEditor
          items={checklist.drafts}
          loading={checklist.loaded === null}
          error={checklist.error}
          busy={busy}
          onChange={checklist.set}
        />
        <RepeatSection model={model} />
        <PickupFields drafts={drafts} set={model.set} />
        <EditorWorkspace model={model} projectName={projects.find((p) => p.id === drafts.project)?.name ?? null} />
        <SessionHistory taskId={task.id} onOpen={setSession} />
        <EditorActions model={model} />
      </form>
    </Overlay>
  );
}
