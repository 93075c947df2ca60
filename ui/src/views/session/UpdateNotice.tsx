import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { api } from "../../bridge/api";
import { onUpdateReady } from "../../bridge/events";
import { appVersion } from "../../bridge/window";
import { Icon } from "../../components/Icon";
import { sessionStore } from "../../stores/sessionStore";
import { updateBlocked, updateNoticeText } from "./sessionView";

interface Ready {
  ready: boolean;
  version: string | null;
}

// A downloaded update, offered for a restart when no session is open.
export function UpdateNotice() {
  const [current, setCurrent] = useState<string | null>(null);
  const [update, setUpdate] = useState<Ready>({ ready: false, version: null });
  const [attempting, setAttempting] = useState(false);
  // Only the answer, so the clock's ticks do not draw the notice again.
  const blocked = useStore(sessionStore, (s) => updateBlocked(s.snapshot, attempting));
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let live = true;
    let release: (() => void) | null = null;
    Promise.resolve()
      .then(appVersion)
      .then(
        (v) => live && setCurrent(v),
        (e) => console.error("app version:", e),
      );
    const askStatus = () =>
      api.updateStatus().then(
        (s) => {
          if (live && s.ready) setUpdate({ ready: true, version: s.version });
        },
        (e) => {
          if (live) console.error("update status:", e);
        },
      );
    onUpdateReady(() => {
      if (!live) return;
      setUpdate((u) => ({ ...u, ready: true }));
      void askStatus();
    }).then(
      (unlisten) => {
        if (!live) {
          unlisten();
          return;
        }
        release = unlisten;
        void askStatus();
      },
      (e) => console.error("update status:", e),
    );
    return () => {
      live = false;
      release?.();
    };
  }, []);

  if (!update.ready) return null;

  async function install() {
    if (updateBlocked(sessionStore.getState().snapshot, attempting)) return;
    setAttempting(true);
    setFailed(false);
    try {
      // True: the installer has taken over and the program is ending.
      if (!(await api.updateInstall())) setFailed(true);
    } catch (e) {
      console.error("update install:", e);
      setFailed(true);
    } finally {
      setAttempting(false);
    }
  }

  return (
    <div className="update-notice" role="status">
      <Icon name="refresh" className="update-icon" />
      <span className="update-text">{updateNoticeText(update.version, current)}</span>
      <button type="button" className="primary" disabled={blocked} onClick={() => void install()}>
        Restart to update
      </button>
      {failed && (
        <p role="alert" className="error">
          Could not install the update. Try again.
        </p>
      )}
    </div>
  );
}
