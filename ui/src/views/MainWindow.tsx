import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { onRecurrenceChanged } from "../bridge/events";
import type { LaunchRecord, Task } from "../bridge/types";
import { useModalFocus } from "../components/modalFocus";
import { DragController } from "../dnd/DragController";
import { launchesStore } from "../stores/launchesStore";
import { layoutStore } from "../stores/layoutStore";
import { projectsStore } from "../stores/projectsStore";
import { sessionStore } from "../stores/sessionStore";
import { tasksStore } from "../stores/tasksStore";
import { weekBoardStore } from "../stores/weekBoardStore";
import { WeekBoard } from "./board/WeekBoard";
import { TaskEditor } from "./editor/TaskEditor";
import { Sidebar } from "./main/Sidebar";
import { PlanningPanel } from "./planning/PlanningPanel";
import { CompletedView } from "./projects/CompletedView";
import { ProjectPage } from "./projects/ProjectPage";
import { NoProjectPage } from "./projects/ProjectTasks";
import { ReviewPrompt } from "./review/ReviewPrompt";
import { LaunchChoices } from "./session/LaunchChoices";
import { QuitDialog } from "./session/QuitDialog";
import { SessionPanel } from "./session/SessionPanel";
import { UpdateNotice } from "./session/UpdateNotice";
import { SettingsView } from "./settings/SettingsView";
import { StatsView } from "./stats/StatsView";

const STATUS_EVERY_MS = 5_000;
const PROJECT_PREFIX = "project:";

export function MainWindow() {
  const [view, setView] = useState("home");
  const [openTaskId, setOpenTaskId] = useState<string | null>(null);
  const [projectLaunch, setProjectLaunch] = useState<LaunchRecord | null>(null);
  const tasks = useStore(tasksStore, (s) => s.tasks);
  const tasksError = useStore(tasksStore, (s) => s.error);
  const projectsError = useStore(projectsStore, (s) => s.error);
  const layoutError = useStore(layoutStore, (s) => s.error);
  const quitSessionId = useStore(sessionStore, (s) => s.quitSessionId);

  const layoutLoaded = useStore(layoutStore, (s) => s.loaded);
  const panelsAnimate = useAfterNextFrame(layoutLoaded);

  const navigate = useCallback((key: string) => setView(key), []);
  const openTask = useCallback((id: string) => setOpenTaskId(id), []);

  // Asked for as the window mounts, before its first frame is painted: the host answers
  // while the page paints the empty board.
  useLayoutEffect(() => {
    void layoutStore.getState().load();
  }, []);

  // Projects (their open counts) and the board follow every new task list.
  useLayoutEffect(() => {
    void projectsStore.getState().refresh();
    void weekBoardStore.getState().refresh();
  }, [tasks]);

  useLayoutEffect(() => sessionStore.getState().connect(), []);

  // The first task load waits for the repeat subscription, so no occurrence event is missed.
  useEffect(() => {
    let live = true;
    let release: (() => void) | null = null;
    onRecurrenceChanged(() => void tasksStore.getState().refresh()).then(
      (unlisten) => {
        if (!live) {
          unlisten();
          return;
        }
        release = unlisten;
        void tasksStore.getState().refresh();
      },
      () => {
        if (live) void tasksStore.getState().refresh();
      },
    );
    return () => {
      live = false;
      release?.();
    };
  }, []);

  // Item status: on focus and every 5 s while the page is visible. While no task holds
  // workspace items there is nothing to ask, and no timer wakes the page for it.
  const statusWanted = useStore(tasksStore, (s) => Object.values(s.workspaces).some((w) => w.length > 0));
  useEffect(() => {
    const check = () => void tasksStore.getState().refreshStatus();
    const timer = statusWanted
      ? setInterval(() => {
          if (document.visibilityState === "visible") check();
        }, STATUS_EVERY_MS)
      : undefined;
    window.addEventListener("focus", check);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", check);
    };
  }, [statusWanted]);

  const error = tasksError ?? projectsError ?? layoutError;

  return (
    <DragController>
      <div className={panelsAnimate ? "app-shell panels-animate" : "app-shell"}>
        <Sidebar view={view} navigate={navigate} />
        <main className="middle-pane" tabIndex={-1}>
          <UpdateNotice />
          <SessionPanel />
          {error !== null && (
            <p role="alert" className="error main-error">
              {error}
            </p>
          )}
          {layoutError !== null && (
            <button type="button" className="retry-layout" onClick={() => void layoutStore.getState().load()}>
              Retry layout settings
            </button>
          )}
          <CurrentView view={view} navigate={navigate} openTask={openTask} projectLaunch={projectLaunch} />
        </main>
        <PlanningPanel navigate={navigate} openTask={openTask} />
      </div>
      {openTaskId !== null && <OpenTask id={openTaskId} onClose={() => setOpenTaskId(null)} navigate={navigate} />}
      <WorkspaceChoices onProjectLaunch={setProjectLaunch} />
      {quitSessionId !== null && <QuitDialog key={quitSessionId} sessionId={quitSessionId} />}
      <ReviewPrompt />
    </DragController>
  );
}

// True from the second frame after `ready`: the stored layout is drawn as it is, and only
// later changes of the panels' widths animate.
function useAfterNextFrame(ready: boolean): boolean {
  const [after, setAfter] = useState(false);
  useEffect(() => {
    if (!ready) return;
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => setAfter(true));
    });
    return () => cancelAnimationFrame(frame);
  }, [ready]);
  return after;
}

function CurrentView({
  view,
  navigate,
  openTask,
  projectLaunch,
}: {
  view: string;
  navigate: (key: string) => void;
  openTask: (id: string) => void;
  projectLaunch: LaunchRecord | null;
}) {
  const projects = useStore(projectsStore, (s) => s.projects);
  if (view.startsWith(PROJECT_PREFIX)) {
    const id = view.slice(PROJECT_PREFIX.length);
    const project = projects.find((p) => p.id === id);
    if (!project) return <p className="muted">This project is no longer available. Choose a project or No project.</p>;
    return (
      <ProjectPage
        key={project.id}
        project={project}
        launch={projectLaunch}
        openTask={openTask}
        onDeleted={() => navigate("no-project")}
      />
    );
  }
  switch (view) {
    case "no-project":
      return <NoProjectPage openTask={openTask} />;
    case "completed":
      return <CompletedView openTask={openTask} />;
    case "stats":
      return <StatsView />;
    case "settings":
      return <SettingsView />;
    default:
      return <WeekBoard navigate={navigate} openTask={openTask} />;
  }
}

// The editor shows the task from the open list, else the completed one, else the board's.
function OpenTask({ id, onClose, navigate }: { id: string; onClose: () => void; navigate: (key: string) => void }) {
  const open = useStore(tasksStore, (s) => s.tasks);
  const completed = useStore(tasksStore, (s) => s.completed);
  const days = useStore(weekBoardStore, (s) => s.days);
  const task: Task | undefined =
    open.find((t) => t.id === id) ?? completed.find((t) => t.id === id) ?? days.flatMap((d) => d.tasks).find((t) => t.id === id);
  if (!task) return null;
  return <TaskEditor key={id} task={task} onClose={onClose} navigate={navigate} />;
}

// Items of a workspace opened outside any session whose open state the user has to tell.
function WorkspaceChoices({ onProjectLaunch }: { onProjectLaunch: (record: LaunchRecord) => void }) {
  const record = useStore(launchesStore, (s) => s.launches.find((l) => l.session_id === null));
  const resolving = useStore(launchesStore, (s) => (record ? s.resolving[record.launch_id] === true : false));
  const error = useStore(launchesStore, (s) => s.error);
  if (!record) return null;
  return <ChoicesFrame record={record} resolving={resolving} error={error} onProjectLaunch={onProjectLaunch} />;
}

function ChoicesFrame({
  record,
  resolving,
  error,
  onProjectLaunch,
}: {
  record: LaunchRecord;
  resolving: boolean;
  error: string | null;
  onProjectLaunch: (record: LaunchRecord) => void;
}) {
  const frame = useRef<HTMLDivElement>(null);
  useModalFocus(frame);
  async function done(ids: string[]) {
    const finished = await launchesStore.getState().resolve(record.launch_id, ids);
    if (!finished) return;
    if (finished.project_id !== null) onProjectLaunch(finished);
    else tasksStore.getState().recordLaunch(finished);
  }
  return (
    <div ref={frame} tabIndex={-1} className="overlay" role="dialog" aria-modal="true" aria-label="Workspace open choices">
      <div key={record.launch_id} className="editor session-dialog">
        <LaunchChoices record={record} busy={resolving} error={error} onDone={(ids) => void done(ids)} />
      </div>
    </div>
  );
}
