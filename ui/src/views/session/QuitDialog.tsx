import { useStore } from "zustand";
import { Overlay } from "../../components/Overlay";
import { sessionStore } from "../../stores/sessionStore";

// Quitting while a session is open: stop it first, or stay.
export function QuitDialog(_: { sessionId: string }) {
  const pending = useStore(sessionStore, (s) => s.quitPending);
  const error = useStore(sessionStore, (s) => s.quitError);
  const { dismissQuit, confirmQuit } = sessionStore.getState();
  return (
    <Overlay label="Quit Velkin" onDismiss={() => void dismissQuit()}>
      <div className="editor session-dialog quit-dialog">
        <h2>Quit Velkin</h2>
        <p>A session is active. Stop it and quit Velkin?</p>
        {error !== null && (
          <p role="alert" className="error">
            {error}
          </p>
        )}
        <div className="dialog-actions">
          <button type="button" autoFocus disabled={pending} onClick={() => void dismissQuit()}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={pending} onClick={() => void confirmQuit()}>
            Stop and quit
          </button>
        </div>
      </div>
    </Overlay>
  );
}
