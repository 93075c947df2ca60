import { useDndContext, useDroppable } from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import type { ReactNode } from "react";
import type { DragData } from "./rules";

// A list of task cards that takes drops; its cards sort vertically.
export function DropList({
  zone,
  data,
  className,
  label,
  children,
}: {
  zone: string;
  data: DragData;
  className?: string;
  label?: string;
  children: ReactNode;
}) {
  const { setNodeRef } = useDroppable({ id: zone, data });
  const { over } = useDndContext();
  const isOver = over !== null && (over.id === zone || over.data.current?.sortable?.containerId === zone);
  const items = data.list.map((t) => `${zone}:${t.id}`);
  return (
    <ul
      ref={setNodeRef}
      aria-label={label}
      className={`task-list task-drop-zone${className ? ` ${className}` : ""}${isOver ? " drop-over" : ""}`}
    >
      <SortableContext id={zone} items={items} strategy={verticalListSortingStrategy}>
        {children}
      </SortableContext>
    </ul>
  );
}

// A drop target that is not a list (a whole group, a tab button).
export function useDropTarget(id: string, data: DragData) {
  const { setNodeRef } = useDroppable({ id, data });
  const { over } = useDndContext();
  return { setNodeRef, isOver: over?.id === id };
}
