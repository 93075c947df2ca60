// After a drop, the floating preview glides from where it was let go into the card's
// new place, which stays hidden until the preview arrives.

const SETTLE_MS = 180;
const EASING = "cubic-bezier(.22,1,.36,1)";

interface Run {
  ghost: HTMLElement;
  card: HTMLElement | null;
  animation: Animation | null;
  frame: number;
}

let current: Run | null = null;

function reducedMotion(): boolean {
  return window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;
}

// Ends a running settle at once: the preview goes and the card shows again.
export function endSettle(): void {
  const run = current;
  if (!run) return;
  current = null;
  cancelAnimationFrame(run.frame);
  run.animation?.cancel();
  if (run.card) run.card.style.opacity = "";
  run.ghost.remove();
}

export function startSettle(preview: HTMLElement, taskId: string, zone: string, keyboard: boolean): void {
  endSettle();
  const from = preview.getBoundingClientRect();
  const width = preview.offsetWidth;
  const height = preview.offsetHeight;
  const ghost = preview.cloneNode(true) as HTMLElement;
  ghost.classList.add("drag-settling");
  Object.assign(ghost.style, {
    left: `${from.left + (from.width - width) / 2}px`,
    top: `${from.top + (from.height - height) / 2}px`,
    width: `${width}px`,
    height: `${height}px`,
  });
  document.body.appendChild(ghost);
  const run: Run = { ghost, card: null, animation: null, frame: 0 };
  current = run;

  // The new place exists once the stores' change has rendered.
  run.frame = requestAnimationFrame(() => {
    run.frame = requestAnimationFrame(() => {
      if (current !== run) return;
      const card = document.querySelector<HTMLElement>(
        `[data-task-id="${CSS.escape(taskId)}"][data-task-zone="${CSS.escape(zone)}"]`,
      );
      if (!card) {
        endSettle();
        return;
      }
      run.card = card;
      card.style.opacity = "0";
      const to = card.getBoundingClientRect();
      const g = ghost.getBoundingClientRect();
      const dx = to.left - parseFloat(ghost.style.left);
      const dy = to.top - parseFloat(ghost.style.top);
      const sx = to.width / (width || g.width || 1);
      const sy = to.height / (height || g.height || 1);
      run.animation = ghost.animate(
        [{ transform: "translate(0, 0) scale(1, 1) rotate(1.5deg)" }, { transform: `translate(${dx}px, ${dy}px) scale(${sx}, ${sy})` }],
        { duration: reducedMotion() ? 0 : SETTLE_MS, easing: EASING, fill: "forwards" },
      );
      run.animation.onfinish = () => {
        if (current !== run) return;
        current = null;
        card.style.opacity = "";
        if (keyboard) card.focus({ preventScroll: true });
        ghost.remove();
      };
    });
  });
}
