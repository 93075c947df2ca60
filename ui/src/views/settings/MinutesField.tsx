import { useEffect, useId, useState } from "react";
import { validMinutes } from "./minutes";

interface Props {
  label: string;
  stored: number;
  max: number;
  invalidText: string;
  disabled: boolean;
  showMax?: boolean;
  onSave(value: number): void;
}

// A whole-number field that keeps its own text and saves when left with a new valid value.
export function MinutesField({ label, stored, max, invalidText, disabled, showMax, onSave }: Props) {
  const id = useId();
  const [text, setText] = useState(String(stored));
  useEffect(() => setText(String(stored)), [stored]);
  const valid = validMinutes(text, max);

  return (
    <div className="settings-row">
      <label className="settings-label" htmlFor={id}>
        {label}
      </label>
      <div className="settings-control">
        <input
          id={id}
          type="number"
          inputMode="numeric"
          min={1}
          step={1}
          max={showMax ? max : undefined}
          value={text}
          disabled={disabled}
          aria-invalid={!valid}
          aria-describedby={valid ? undefined : `${id}-error`}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") e.currentTarget.blur();
          }}
          onBlur={() => {
            if (!valid) return;
            const value = Number(text.trim());
            if (value !== stored) onSave(value);
          }}
        />
        {!valid && (
          <p id={`${id}-error`} className="field-error">
            {invalidText}
          </p>
        )}
      </div>
    </div>
  );
}
