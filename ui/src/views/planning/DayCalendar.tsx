import { useDndMonitor, useDraggable, useDroppable, type DragMoveEvent } from "@dnd-kit/core";
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import type { DayBlock } from "../../bridge/types";
import { Icon } from "../../components/Icon";
import { CALENDAR_DAY, isControlTarget, type DragData } from "../../dnd/rules";
import {
  blockPomodoroMinutes,
  COMPACT_MINUTES,
  dropMinute,
  layoutLanes,
  minuteOfDay,
  moveBlockRange,
  PX_PER_MINUTE,
  timeText,
  type BlockEdge,
  type Range,
} from "../../helpers/calendar";
import { projectColorVars } from "../../helpers/colors";
import { addDays, noonOf, todayText } from "../../helpers/dates";
import { useNow } from "../../helpers/useToday";
import { dayBlocksStore } from "../../stores/dayBlocksStore";
import { tasksStore } from "../../stores/tasksStore";
import { weekBoardStore } from "../../stores/weekBoardStore";
import { StartControls } from "../cards/StartControls";
import { ErrorText } from "../../components/ErrorText";
import { localText } from "../../helpers/localFormat";

const NO_LIST: never[] = [];
// The hour lines never change: made once, so the calendar's render each minute (the now
// line) passes over them.
const HOUR_LINES = Array.from({ length: 24 }, (_, h) => (
  <div key={h} className="hour-line" style={{ top: h * 60 * PX_PER_MINUTE }}>
    <span>{timeText(h * 60)}</span>
  </div>
));

interface Moving {
  blockId: string;
  edge: BlockEdge;
  dy: number;
}

export function DayCalendar() {
  const selected = useStore(weekBoardStore, (s) => s.selected);
  const blocksDate = useStore(dayBlocksStore, (s) => s.date);
  const blocks = useStore(dayBlocksStore, (s) => s.blocks);
  const error = useStore(dayBlocksStore, (s) => s.error);
  const tasks = useStore(tasksStore, (s) => s.tasks);
  const now = useNow(30_000);
  const today = todayText(now);
  const isToday = selected === today;
  const scroller = useRef<HTMLDivElement>(null);
  const grid = useRef<HTMLDivElement | null>(null);
  const [moving, setMoving] = useState<Moving | null>(null);

  // The day's blocks: when shown, when the day changes and whenever the open tasks change.
  useEffect(() => {
    void dayBlocksStore.getState().refresh(selected);
  }, [selected, tasks]);

  // Half an hour before now at the top, whenever the day changes (and when shown).
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el) return;
    el.scrollTop = Math.max(0, (minuteOfDay(new Date()) - 30) * PX_PER_MINUTE);
  }, [selected]);

  const data: DragData = useMemo(
    () => ({
      surface: "calendar",
      date: selected,
      list: NO_LIST,
      calendarMinute: () => {
        const el = scroller.current;
        const current = new Date();
        return dropMinute(el?.scrollTop ?? 0, el?.clientHeight ?? 0, selected === todayText(current), minuteOfDay(current));
      },
      gridTop: () => grid.current?.getBoundingClientRect().top ?? 0,
    }),
    [selected],
  );
  const { setNodeRef, isOver } = useDroppable({ id: CALENDAR_DAY, data });

  // The block being dragged shows its new place as it goes.
  const track = (e: DragMoveEvent) => {
    const d = e.active.data.current as DragData | undefined;
    if (d?.block) setMoving({ blockId: d.block.id, edge: d.edge ?? "move", dy: e.delta.y });
  };
  useDndMonitor({
    onDragStart: (e) => {
      const d = e.active.data.current as DragData | undefined;
      if (d?.block) setMoving({ blockId: d.block.id, edge: d.edge ?? "move", dy: 0 });
    },
    onDragMove: track,
    onDragEnd: () => setMoving(null),
    onDragCancel: () => setMoving(null),
  });

  const lanes = blocksDate === selected ? layoutLanes(blocks) : [];
  return (
    <section className="day-calendar" aria-label="Day calendar">
      <CalendarHeader selected={selected} />
      <ErrorText error={error} />
      <div className="calendar-scroll" ref={scroller} tabIndex={0} aria-label="Calendar hours">
        <div className="calendar-hours">
          {HOUR_LINES}
          <div
            ref={(el) => {
              grid.current = el;
              setNodeRef(el);
            }}
            className={`calendar-grid${isOver ? " calendar-over" : ""}`}
          >
            {blocksDate === selected && lanes.length === 0 && <p className="calendar-empty">Drag a task here to plan time</p>}
            {lanes.map(({ block, lane, lanes: count }) => (
              <CalendarBlock
                key={block.id}
                block={block}
                lane={lane}
                lanes={count}
                today={today}
                now={now}
                moving={moving?.blockId === block.id ? moving : null}
              />
            ))}
            {isToday && (
              <div className="calendar-now" role="img" aria-label="Current time" style={{ top: minuteOfDay(now) * PX_PER_MINUTE }} />
            )}
          </div>
        </div>
      </div>
    </section>
  );
}

// The shown day and its buttons, drawn again only when the day changes.
const CalendarHeader = memo(function CalendarHeader({ selected }: { selected: string }) {
  const noon = noonOf(selected);
  const select = (day: string) => weekBoardStore.getState().select(day);
  return (
    <header className="calendar-header">
      <time dateTime={selected} className="calendar-date">
        <span className="calendar-weekday">{localText(noon, { weekday: "long" })}</span>
        <span className="calendar-day">{localText(noon, { month: "short", day: "numeric" })}</span>
      </time>
      <div className="segmented">
        <button type="button" className="icon-button" aria-label="Previous day" title="Previous day" onClick={() => select(addDays(selected, -1))}>
          <Icon name="left" />
        </button>
        <button type="button" onClick={() => select(todayText())}>
          Today
        </button>
        <button type="button" className="icon-button" aria-label="Next day" title="Next day" onClick={() => select(addDays(selected, 1))}>
          <Icon name="right" />
        </button>
      </div>
    </header>
  );
});

function CalendarBlock({
  block,
  lane,
  lanes,
  today,
  now,
  moving,
}: {
  block: DayBlock;
  lane: number;
  lanes: number;
  today: string;
  now: Date;
  moving: Moving | null;
}) {
  const busy = useStore(dayBlocksStore, (s) => s.busy);
  const title = block.task.title;
  const base = (edge: BlockEdge): DragData => ({ surface: "calendar", block, edge, list: NO_LIST });
  const body = useDraggable({ id: `block:${block.id}`, data: base("move"), disabled: busy });
  const top = useDraggable({ id: `block:${block.id}:start`, data: base("start"), disabled: busy });
  const bottom = useDraggable({ id: `block:${block.id}:end`, data: base("end"), disabled: busy });

  const stored: Range = { start: block.start_minute, end: block.end_minute };
  const shown = moving ? moveBlockRange(stored, moving.dy, moving.edge) : stored;
  const compact = block.end_minute - block.start_minute < COMPACT_MINUTES;
  const place = (r: Range) => ({
    top: r.start * PX_PER_MINUTE,
    height: (r.end - r.start) * PX_PER_MINUTE,
    left: `${(lane * 100) / lanes}%`,
    width: `${100 / lanes}%`,
  });
  const colours = projectColorVars(block.project_color);
  const label = `${title}, ${timeText(shown.start)} to ${timeText(shown.end)}`;
  const { role: _role, ...bodyAttributes } = body.attributes;

  function onKeyDown(e: KeyboardEvent<HTMLDivElement>) {
    if (e.target === e.currentTarget && e.key === "Delete" && !busy) {
      e.preventDefault();
      void dayBlocksStore.getState().remove(block.id);
      return;
    }
    if (isControlTarget(e.target, e.currentTarget)) return;
    body.listeners?.onKeyDown?.(e);
  }

  return (
    <>
      <div
        ref={body.setNodeRef}
        {...bodyAttributes}
        role="group"
        className={`calendar-block${compact ? " compact" : ""}${moving ? " moving" : ""}`}
        style={{ ...place(stored), ...colours }}
        tabIndex={0}
        aria-label={label}
        onPointerDown={(e) => {
          if (isControlTarget(e.target, e.currentTarget)) return;
          body.listeners?.onPointerDown?.(e);
        }}
        onKeyDown={onKeyDown}
      >
        <button
          type="button"
          ref={top.setNodeRef}
          {...top.attributes}
          {...top.listeners}
          className="block-edge top"
          aria-label={`Resize start of ${title}`}
          disabled={busy}
        />
        <div className="block-head">
          <span className="block-title" title={title}>
            {title}
          </span>
          <button
            type="button"
            className="block-delete"
            aria-label={`Delete block for ${title}`}
            disabled={busy}
            onClick={() => void dayBlocksStore.getState().remove(block.id)}
          >
            ×
          </button>
        </div>
        <span className="block-time">
          {timeText(block.start_minute)}–{timeText(block.end_minute)}
        </span>
        <div className="block-start">
          <StartControls task={block.task} prefill={blockPomodoroMinutes({ ...stored, date: block.date }, today, now)} />
        </div>
        <button
          type="button"
          ref={bottom.setNodeRef}
          {...bottom.attributes}
          {...bottom.listeners}
          className="block-edge bottom"
          aria-label={`Resize end of ${title}`}
          disabled={busy}
        />
      </div>
      {moving && (
        <div className="calendar-block block-preview" style={{ ...place(shown), ...colours }} aria-hidden="true">
          <span className="block-title">{title}</span>
          <span className="block-time">
            {timeText(shown.start)} - {timeText(shown.end)}
          </span>
        </div>
      )}
    </>
  );
}
