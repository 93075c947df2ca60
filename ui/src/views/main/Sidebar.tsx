import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { useEffect, useMemo, useState, type FormEvent } from "react";
import { useStore } from "zustand";
import type { Project } from "../../bridge/types";
import { Icon, type IconName } from "../../components/Icon";
import { Overlay } from "../../components/Overlay";
import { projectColorVars } from "../../helpers/colors";
import { byOrder, projectRoute } from "../../helpers/order";
import { layoutLocked, layoutStore } from "../../stores/layoutStore";
import { projectsStore } from "../../stores/projectsStore";
import { ErrorText } from "../../components/ErrorText";

const NARROW_PX = 1100;

const isNarrow = () => window.innerWidth < NARROW_PX;

export function Sidebar({ view, navigate }: { view: string; navigate: (view: string) => void }) {
  const setting = useStore(layoutStore, (s) => s.values["ui.sidebar_collapsed"]);
  const locked = useStore(layoutStore, layoutLocked);
  const projects = useStore(projectsStore, (s) => s.projects);
  const [narrow, setNarrow] = useState(isNarrow);
  // A choice made here holds, also in a narrow window, until the next resize.
  const [override, setOverride] = useState<boolean | null>(null);
  const [creating, setCreating] = useState(false);

  useEffect(() => {
    const onResize = () => {
      setNarrow(isNarrow());
      setOverride(null);
    };
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);

  const collapsed = override ?? (narrow || setting);
  const active = useMemo(() => projects.filter((p) => p.status === "active").sort(byOrder), [projects]);
  const toggleLabel = collapsed ? "Expand sidebar" : "Collapse sidebar";

  async function toggle() {
    const next = !collapsed;
    if (await layoutStore.getState().save("ui.sidebar_collapsed", next)) setOverride(next);
  }

  return (
    <aside className={`sidebar${collapsed ? " collapsed" : ""}`} aria-label="Sidebar">
      <div className="sidebar-heading">
        <span className="nav-label brand">
          <BrandMark />
          <span>Velkin</span>
        </span>
        <button
          type="button"
          className="icon-button sidebar-toggle"
          title={toggleLabel}
          aria-label={toggleLabel}
          aria-expanded={!collapsed}
          disabled={locked}
          onClick={() => void toggle()}
        >
          <Icon name="sidebar" />
        </button>
      </div>
      <nav className="main-nav" aria-label="Main navigation">
        <NavButton icon="home" text="Home" current={view === "home"} onClick={() => navigate("home")} />
        <h2 className="nav-label sidebar-label">Projects</h2>
        <ProjectList projects={active} view={view} navigate={navigate} sortable={!collapsed} />
        <NavButton icon="plus" text="New project" current={false} onClick={() => setCreating(true)} />
        <NavButton icon="inbox" text="No project" current={view === "no-project"} onClick={() => navigate("no-project")} />
        <hr className="nav-divider" />
        <NavButton icon="check" text="Completed" current={view === "completed"} onClick={() => navigate("completed")} />
        <NavButton icon="chart" text="Stats" current={view === "stats"} onClick={() => navigate("stats")} />
        <NavButton icon="settings" text="Settings" current={view === "settings"} onClick={() => navigate("settings")} />
      </nav>
      {creating && (
        <NewProjectDialog
          onClose={() => setCreating(false)}
          onCreated={(p) => {
            setCreating(false);
            navigate(projectRoute(p.id));
          }}
        />
      )}
    </aside>
  );
}

function NavButton({ icon, text, current, onClick }: { icon: IconName; text: string; current: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      className="nav-item"
      title={text}
      aria-label={text}
      aria-current={current ? "page" : undefined}
      onClick={onClick}
    >
      <Icon name={icon} className="nav-icon" />
      <span className="nav-label">{text}</span>
    </button>
  );
}

function ProjectContent({ project }: { project: Project }) {
  return (
    <>
      <span className="nav-icon project-dot-box">
        <span className="project-dot" style={projectColorVars(project.color)} />
      </span>
      <span className="nav-label truncate">{project.name}</span>
      <span className="nav-label muted nav-count">{project.open_task_count}</span>
    </>
  );
}

function ProjectList({
  projects,
  view,
  navigate,
  sortable,
}: {
  projects: Project[];
  view: string;
  navigate: (view: string) => void;
  sortable: boolean;
}) {
  const busy = useStore(projectsStore, (s) => s.busy);
  const sensors = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 8 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  if (!sortable) {
    return (
      <div className="project-list">
        {projects.map((p) => (
          <button
            key={p.id}
            type="button"
            className="nav-item project-item"
            title={`${p.name} (${p.open_task_count} open)`}
            aria-label={`${p.name} (${p.open_task_count} open)`}
            aria-current={view === projectRoute(p.id) ? "page" : undefined}
            onClick={() => navigate(projectRoute(p.id))}
          >
            <ProjectContent project={p} />
          </button>
        ))}
      </div>
    );
  }

  function onDragEnd(e: DragEndEvent) {
    if (projectsStore.getState().busy || !e.over || e.over.id === e.active.id) return;
    const from = projects.findIndex((p) => p.id === e.active.id);
    const to = projects.findIndex((p) => p.id === e.over!.id);
    if (from < 0 || to < 0) return;
    const moved = [...projects];
    const [p] = moved.splice(from, 1);
    moved.splice(to, 0, p);
    void projectsStore.getState().reorder(p.id, moved[to - 1]?.id ?? null, moved[to + 1]?.id ?? null);
  }

  return (
    <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
      <SortableContext items={projects.map((p) => p.id)} strategy={verticalListSortingStrategy} disabled={busy}>
        <div className="project-list">
          {projects.map((p) => (
            <SortableProject key={p.id} project={p} current={view === projectRoute(p.id)} onOpen={() => navigate(projectRoute(p.id))} />
          ))}
        </div>
      </SortableContext>
    </DndContext>
  );
}

function SortableProject({ project, current, onOpen }: { project: Project; current: boolean; onOpen: () => void }) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: project.id });
  const label = `${project.name} (${project.open_task_count} open)`;
  return (
    <button
      ref={setNodeRef}
      type="button"
      {...attributes}
      {...listeners}
      className={`nav-item project-item sortable-project${isDragging ? " dragging" : ""}`}
      style={{ transform: CSS.Translate.toString(transform), transition }}
      title={label}
      aria-label={label}
      aria-current={current ? "page" : undefined}
      onKeyDown={(e) => {
        // Enter opens the project unless a keyboard drag is running.
        if (e.key === "Enter" && !isDragging) {
          e.preventDefault();
          onOpen();
          return;
        }
        listeners?.onKeyDown?.(e);
      }}
      onClick={onOpen}
    >
      <ProjectContent project={project} />
    </button>
  );
}

function NewProjectDialog({ onClose, onCreated }: { onClose: () => void; onCreated: (p: Project) => void }) {
  const busy = useStore(projectsStore, (s) => s.busy);
  const error = useStore(projectsStore, (s) => s.error);
  const [name, setName] = useState("");
  useEffect(() => {
    projectsStore.setState({ error: null });
  }, []);

  async function submit(e: FormEvent) {
    e.preventDefault();
    const trimmed = name.trim();
    if (!trimmed || projectsStore.getState().busy) return;
    const project = await projectsStore.getState().create(trimmed);
    if (project) onCreated(project);
  }

  return (
    <Overlay
      label="New project"
      onDismiss={() => {
        if (!projectsStore.getState().busy) onClose();
      }}
    >
      <form className="editor session-dialog" onSubmit={(e) => void submit(e)}>
        <h2>New project</h2>
        <label className="field">
          <span className="field-label">Name</span>
          <input type="text" autoFocus value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <ErrorText error={error} />
        <div className="dialog-actions">
          <button type="button" disabled={busy} onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy || name.trim() === ""}>
            Create project
          </button>
        </div>
      </form>
    </Overlay>
  );
}

// The brand mark: a rounded blue square, a curved light stroke from the lower left to the
// centre and a white upright arrow.
const BRAND_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">' +
  '<rect width="100" height="100" rx="22" fill="#2F5BEA"/>' +
  '<path d="M22 80 C 30 62, 40 54, 50 50" fill="none" stroke="#A9BEFF" stroke-width="11" stroke-linecap="round"/>' +
  '<path d="M63 82 V 40" fill="none" stroke="#fff" stroke-width="11" stroke-linecap="round"/>' +
  '<path d="M63 16 L 81 42 H 45 Z" fill="#fff"/>' +
  "</svg>";
const BRAND_SRC = `data:image/svg+xml,${encodeURIComponent(BRAND_SVG)}`;

function BrandMark() {
  return <img className="brand-mark" src={BRAND_SRC} alt="" width={24} height={24} />;
}
