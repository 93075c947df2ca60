import { useEffect, useRef } from "react";
import { Overlay } from "../../components/Overlay";
import { ErrorText } from "../../components/ErrorText";

interface Props {
  busy: boolean;
  error: string | null;
  onCancel(): void;
  onConfirm(): void;
}

export function DeleteConfirmation({ busy, error, onCancel, onConfirm }: Props) {
  const cancel = useRef<HTMLButtonElement>(null);
  useEffect(() => cancel.current?.focus(), []);
  const close = () => {
    if (!busy) onCancel();
  };

  return (
    <Overlay label="Delete all data?" onDismiss={close}>
      <div className="editor session-dialog">
        <h2>Delete all data?</h2>
        <p>Delete all projects, tasks, history, workspace items and settings?</p>
        <ErrorText error={error} />
        <div className="dialog-actions">
          <button type="button" ref={cancel} disabled={busy} onClick={close}>
            Cancel
          </button>
          <button type="button" className="danger" disabled={busy} onClick={onConfirm}>
            Delete all data
          </button>
        </div>
      </div>
    </Overlay>
  );
}
