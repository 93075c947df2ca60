import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { projectColorVars } from "../helpers/colors";
import { Icon } from "./Icon";
import { listPlacement, selectedIndex, selectKey, type Placement, type SelectOption } from "./selectModel";

export type { SelectOption } from "./selectModel";

// The page's choice list: a combobox button and a list that opens over everything,
// with keyboard moves and first-letter search.
export function Select({
  value,
  options,
  onChange,
  ariaLabel,
  disabled,
  className,
}: {
  value: string;
  options: readonly SelectOption[];
  onChange: (value: string) => void;
  ariaLabel: string;
  disabled?: boolean;
  className?: string;
}) {
  const id = useId();
  const listId = `${id}-list`;
  const trigger = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const [place, setPlace] = useState<Placement | null>(null);
  const selected = selectedIndex(options, value);
  const current = options[selected];

  const close = () => {
    setOpen(false);
    setPlace(null);
  };

  function openAt(index: number) {
    setActive(index);
    setOpen(true);
  }

  function choose(index: number) {
    close();
    trigger.current?.focus();
    const option = options[index];
    if (option && option.value !== value) onChange(option.value);
  }

  useLayoutEffect(() => {
    if (!open || !trigger.current) return;
    setPlace(listPlacement(trigger.current.getBoundingClientRect(), window.innerHeight, options.length));
  }, [open, options.length]);

  // The active option stays in view.
  useLayoutEffect(() => {
    if (!open) return;
    list.current?.querySelector<HTMLElement>(`[data-index="${active}"]`)?.scrollIntoView({ block: "nearest" });
  }, [open, active, place]);

  // A press or a scroll elsewhere, or a resize, closes it. The engine reports a scroll or a
  // resize some frames after it happened, so one that came before the list opened (a scroll
  // that brought the trigger into view just before the press) can arrive while it is open:
  // a scroller around the trigger still where it was at opening, or a window still its
  // size then, has not moved since.
  useEffect(() => {
    if (!open) return;
    const root = document.scrollingElement;
    const at = new Map<EventTarget, [number, number]>();
    for (let el = trigger.current?.parentElement ?? null; el; el = el.parentElement) at.set(el, [el.scrollLeft, el.scrollTop]);
    if (root) at.set(document, [root.scrollLeft, root.scrollTop]);
    const size = [window.innerWidth, window.innerHeight];
    const outside = (e: Event) => {
      const t = e.target as Node | null;
      return !(t && (trigger.current?.contains(t) || list.current?.contains(t)));
    };
    const moved = (target: EventTarget | null) => {
      const was = target && at.get(target);
      const el = target === document ? root : (target as Element | null);
      return !was || !el || el.scrollLeft !== was[0] || el.scrollTop !== was[1];
    };
    const onPress = (e: PointerEvent) => {
      if (outside(e)) close();
    };
    const onScroll = (e: Event) => {
      if (outside(e) && moved(e.target)) close();
    };
    const onResize = () => {
      if (window.innerWidth !== size[0] || window.innerHeight !== size[1]) close();
    };
    document.addEventListener("pointerdown", onPress, true);
    document.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", onResize);
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      document.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", onResize);
    };
  }, [open]);

  useEffect(() => {
    if (disabled && open) close();
  }, [disabled, open]);

  function onKeyDown(e: KeyboardEvent<HTMLButtonElement>) {
    const outcome = selectKey(
      e,
      { open, active },
      options.map((o) => o.label),
      selected,
    );
    if (outcome.stop) {
      e.stopPropagation();
      e.nativeEvent.stopImmediatePropagation();
    }
    if (outcome.handled) e.preventDefault();
    if (outcome.choose !== undefined) {
      choose(outcome.choose);
      return;
    }
    if (outcome.open !== open) {
      if (outcome.open) openAt(outcome.active);
      else close();
    } else if (outcome.active !== active) {
      setActive(outcome.active);
    }
  }

  return (
    <div className={className ? `select ${className}` : "select"}>
      <button
        ref={trigger}
        type="button"
        role="combobox"
        className="select-trigger"
        aria-label={ariaLabel}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={listId}
        aria-activedescendant={open ? `${listId}-${active}` : undefined}
        disabled={disabled}
        onClick={() => (open ? close() : openAt(selected))}
        onKeyDown={onKeyDown}
      >
        {current?.color !== undefined && <span className="project-dot" style={projectColorVars(current.color)} />}
        <span className="select-value">{current?.label ?? ""}</span>
        <Icon name="chevron" size={14} className="select-chevron" />
      </button>
      {open &&
        createPortal(
          <ul
            ref={list}
            id={listId}
            role="listbox"
            aria-label={ariaLabel}
            className="select-list"
            style={
              place
                ? { left: place.left, minWidth: place.minWidth, maxHeight: place.maxHeight, top: place.top, bottom: place.bottom }
                : { visibility: "hidden" }
            }
            onMouseDown={(e) => e.preventDefault()}
          >
            {options.map((o, i) => (
              <li
                key={o.value}
                id={`${listId}-${i}`}
                data-index={i}
                role="option"
                aria-selected={i === selected}
                className={i === active ? "active" : undefined}
                onPointerMove={() => i !== active && setActive(i)}
                onClick={() => choose(i)}
              >
                {o.color !== undefined && <span className="project-dot" style={projectColorVars(o.color)} />}
                <span className="select-option-label">{o.label}</span>
                {i === selected && <Icon name="tick" size={14} className="select-tick" />}
              </li>
            ))}
          </ul>,
          document.body,
        )}
    </div>
  );
}
