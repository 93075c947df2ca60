import { Select } from "../../components/Select";
import { todayText } from "../../helpers/dates";
import {
  chooseEnds,
  chooseKind,
  intervalUnit,
  REPEAT_KINDS,
  toggleWeekday,
  WEEKDAY_NAMES,
  type RepeatFields as Fields,
  type RepeatKind,
} from "./repeatForm";

const ENDS = [
  { value: "never", label: "Never" },
  { value: "date", label: "On a date" },
];

export function RepeatFields({
  fields,
  day,
  anchor,
  disabled,
  onChange,
}: {
  fields: Fields;
  day: string;
  anchor: string;
  disabled: boolean;
  // The new fields, and the day draft when the choice sets it.
  onChange: (fields: Fields, day?: string) => void;
}) {
  const kind = fields.kind;
  return (
    <fieldset className="repeat-fields" disabled={disabled}>
      <legend className="section-label">Repeat</legend>
      <div className="repeat-row">
        <div className="field repeat-frequency">
          <span className="field-label">Frequency</span>
          <Select
            ariaLabel="Frequency"
            value={kind}
            options={REPEAT_KINDS}
            disabled={disabled}
            onChange={(k) => {
              const next = chooseKind(fields, k as RepeatKind, day, todayText());
              onChange(next.fields, next.day !== day ? next.day : undefined);
            }}
          />
        </div>
        {kind !== "none" && (
          <label className="field repeat-interval">
            <span className="field-label">Every</span>
            <span className="inline">
              <input
                type="number"
                min={1}
                max={99}
                step={1}
                aria-label="Repeat interval"
                value={fields.interval}
                onChange={(e) => onChange({ ...fields, interval: e.target.value })}
              />
              <span className="muted">{intervalUnit(kind)}</span>
            </span>
          </label>
        )}
        {kind === "monthly" && (
          <label className="field repeat-month-day">
            <span className="field-label">Day of month</span>
            <input
              type="number"
              min={1}
              max={31}
              step={1}
              value={fields.monthDay}
              onChange={(e) => onChange({ ...fields, monthDay: e.target.value })}
            />
          </label>
        )}
      </div>
      {kind === "weekly" && (
        <fieldset className="repeat-weekdays">
          <legend className="field-label">Days of the week</legend>
          {WEEKDAY_NAMES.map((name, bit) => (
            <label key={name} className={`weekday${(fields.weekdays >> bit) & 1 ? " on" : ""}`}>
              <input
                type="checkbox"
                checked={((fields.weekdays >> bit) & 1) === 1}
                onChange={(e) => onChange(toggleWeekday(fields, bit, e.target.checked))}
              />
              <span>{name}</span>
            </label>
          ))}
        </fieldset>
      )}
      {kind !== "none" && (
        <div className="repeat-row">
          <div className="field repeat-ends">
            <span className="field-label">Ends</span>
            <Select
              ariaLabel="Ends"
              value={fields.endDate === "" ? "never" : "date"}
              options={ENDS}
              disabled={disabled}
              onChange={(v) => onChange(chooseEnds(fields, v as "never" | "date", day, anchor, todayText()))}
            />
          </div>
          {fields.endDate !== "" && (
            <label className="field repeat-end-date">
              <span className="field-label">End date</span>
              <input
                type="date"
                min={anchor || undefined}
                value={fields.endDate}
                onChange={(e) => onChange({ ...fields, endDate: e.target.value })}
              />
            </label>
          )}
        </div>
      )}
    </fieldset>
  );
}
