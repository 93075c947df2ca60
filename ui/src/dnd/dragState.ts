import { createStore } from "zustand/vanilla";

// What the views need to know about the running drag, changing only when it starts, ends
// or crosses into another target: reading dnd-kit's context instead would re-render every
// card on every pointer move.
export interface DragState {
  dragging: boolean;
  // The target under the drag and the sortable list it belongs to.
  overId: string | null;
  overList: string | null;
}

export const dragState = createStore<DragState>()(() => ({ dragging: false, overId: null, overList: null }));

export function isOverZone(s: DragState, zone: string): boolean {
  return s.overId === zone || s.overList === zone;
}
