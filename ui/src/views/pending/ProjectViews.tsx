import type { LaunchRecord, Project } from "../../bridge/types";
import { EmptyState } from "../../components/EmptyState";
import { projectColorVars } from "../../helpers/colors";

// Stand-ins for the project page, the No project page and the Completed list.

export function ProjectPage({
  project,
}: {
  project: Project;
  launch: LaunchRecord | null;
  openTask: (id: string) => void;
  onDeleted: () => void;
}) {
  return (
    <section className="view" aria-label={project.name}>
      <header className="view-header">
        <h1 className="view-title project-title">
          <span className="project-dot" style={projectColorVars(project.color)} />
          {project.name}
        </h1>
      </header>
      <EmptyState icon="folder" title="Project page" text="This project's tasks, workspace and settings will show here." />
    </section>
  );
}

export function NoProjectPage(_: { openTask: (id: string) => void }) {
  return (
    <section className="view" aria-label="No project">
      <h1 className="view-title">No project</h1>
      <EmptyState icon="inbox" title="Tasks without a project" text="Tasks that belong to no project will be listed here." />
    </section>
  );
}

export function CompletedView(_: { openTask: (id: string) => void }) {
  return (
    <section className="view" aria-label="Completed">
      <h1 className="view-title">Completed</h1>
      <EmptyState icon="check" title="Completed tasks" text="Done and cleared tasks will be listed here, newest first." />
    </section>
  );
}
