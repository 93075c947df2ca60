import { Overlay } from "../../components/Overlay";

// Stands in for the session detail dialog of the statistics view.
export function SessionDetailDialog({ sessionId, onClose }: { sessionId: string; onClose: () => void }) {
  return (
    <Overlay label="Session detail" onDismiss={onClose}>
      <div className="editor session-dialog">
        <h2>Session detail</h2>
        <p className="muted">The facts and activity of session {sessionId} will show here.</p>
        <div className="dialog-actions">
          <button type="button" onClick={onClose}>
            Close
          </button>
        </div>
      </div>
    </Overlay>
  );
}
