import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent } from "react";
import { useStore } from "zustand";
import { api } from "../../bridge/api";
import { errorText } from "../../bridge/errors";
import type { LaunchResult } from "../../bridge/types";
import { startDragging } from "../../bridge/window";
import { Icon } from "../../components/Icon";
import { launchSummary } from "../../helpers/launch";
import { launchesStore } from "../../stores/launchesStore";
import { sessionStore } from "../../stores/sessionStore";
import { LaunchChoices } from "../session/LaunchChoices";
import { useSnapshotBesidesClock } from "../session/sessionClock";
import { DotText, SessionTimer } from "../session/SessionTimer";
import {
  barStateText,
  dotPulses,
  sessionLaunch,
  sessionOpen,
  showsIdlePrompt,
  showsLaunchSummary,
  showsPomodoroPrompt,
} from "../session/sessionView";
import { HeightReporter, startsWindowDrag } from "./focusBar";

const SUMMARY_FOR_MS = 15_000;

// The focus bar window's page: the session at a glance, its controls and its prompts.
export function FocusBarView() {
  const snapshot = useSnapshotBesidesClock();
  const pending = useStore(sessionStore, (s) => s.pending);
  const error = useStore(sessionStore, (s) => s.error);
  const launchResults = useStore(sessionStore, (s) => s.launchResults);
  const launches = useStore(launchesStore, (s) => s.launches);
  const resolving = useStore(launchesStore, (s) => s.resolving);
  const launchError = useStore(launchesStore, (s) => s.error);
  const [seenResults, setSeenResults] = useState<LaunchResult[] | null>(null);
  const [barError, setBarError] = useState<string | null>(null);
  const root = useRef<HTMLElement>(null);

  useEffect(() => sessionStore.getState().connect(), []);

  // The window is as tall as the bar: every change of height goes to the shell.
  useLayoutEffect(() => {
    const el = root.current;
    document.body.classList.add("focusbar-body");
    const reporter = new HeightReporter((height) => {
      api.resizeFocusBar(height).then(
        () => undefined,
        (e) => setBarError(errorText(e)),
      );
    });
    const measure = () => reporter.report(el?.getBoundingClientRect().height);
    measure();
    const observer = el ? new ResizeObserver(measure) : null;
    if (el) observer!.observe(el);
    return () => {
      observer?.disconnect();
      document.body.classList.remove("focusbar-body");
    };
  }, []);

  // A launch's summary stays for 15 seconds after its results arrived.
  useEffect(() => {
    const timer = setTimeout(() => setSeenResults(launchResults), SUMMARY_FOR_MS);
    return () => clearTimeout(timer);
  }, [launchResults]);

  function press(e: MouseEvent) {
    if (!startsWindowDrag(e.button, e.target instanceof Element ? e.target : null)) return;
    startDragging().catch((err) => setBarError(errorText(err)));
  }

  const { pause, resume, requestStop, keepGoing, idleResponse } = sessionStore.getState();
  const open = sessionOpen(snapshot);
  const paused = snapshot?.state === "paused";
  const title = snapshot?.task_title ?? "Velkin";
  const launch = sessionLaunch(launches, snapshot);
  const summary = launchSummary(launchResults);

  const bar = (
    <section
      ref={root}
      className={`focusbar ${snapshot?.state ?? "idle"}`}
      aria-label="Velkin focus bar"
      onMouseDown={press}
    >
      <header className="focusbar-heading">
        <h1 className="focusbar-title truncate" title={title}>
          {title}
        </h1>
        <SessionTimer />
      </header>

      <div className="focusbar-controls">
        <DotText tag="span" className="focusbar-state" pulses={dotPulses(snapshot?.state ?? null)}>
          {barStateText(snapshot?.state ?? null)}
        </DotText>
        <button type="button" disabled={!open || pending} onClick={() => void (paused ? resume() : pause())}>
          {paused ? "Resume" : "Pause"}
        </button>
        <button type="button" disabled={!open || pending} onClick={() => void requestStop()}>
          Stop
        </button>
        <button
          type="button"
          className="focusbar-open"
          aria-label="Open Velkin"
          title="Open Velkin"
          onClick={() => api.appOpen().catch((e) => setBarError(errorText(e)))}
        >
          <Icon name="home" size={15} />
          Open
        </button>
      </div>

      {showsLaunchSummary(launchResults, seenResults) && (
        <p role="status" className="focusbar-launch truncate" title={summary}>
          {summary}
        </p>
      )}

      {launch && (
        <LaunchChoices
          key={launch.launch_id}
          record={launch}
          busy={resolving[launch.launch_id] === true}
          error={launchError}
          onDone={(ids) => void launchesStore.getState().resolve(launch.launch_id, ids)}
        />
      )}

      {showsIdlePrompt(snapshot) && (
        <div role="status" className="focusbar-prompt">
          <p className="focusbar-prompt-text">Still working?</p>
          <div className="focusbar-prompt-actions">
            <button type="button" className="primary" disabled={pending} onClick={() => void idleResponse("keep")}>
              Keep tracking
            </button>
            <button type="button" disabled={pending} onClick={() => void idleResponse("pause_from_idle")}>
              Pause from when I left
            </button>
          </div>
        </div>
      )}

      {showsPomodoroPrompt(snapshot) && (
        <div role="status" className="focusbar-prompt">
          <p className="focusbar-prompt-text">Pomodoro target reached.</p>
          <div className="focusbar-prompt-actions">
            <button type="button" className="primary" disabled={pending || paused} onClick={() => void pause()}>
              Take a break
            </button>
            <button type="button" disabled={pending} onClick={() => void keepGoing()}>
              Keep going
            </button>
            <button type="button" disabled={pending} onClick={() => void requestStop()}>
              Stop
            </button>
          </div>
        </div>
      )}

      {(error ?? barError) !== null && (
        <p role="alert" className="focusbar-error">
          {error ?? barError}
        </p>
      )}
    </section>
  );
  // The window's whole content, so its one landmark.
  return <main className="focusbar-main">{bar}</main>;
}
