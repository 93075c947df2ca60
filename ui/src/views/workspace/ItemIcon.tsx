import { AppIcon } from "../../components/AppIcon";
import type { WorkspaceEntry } from "../../helpers/entries";
import { itemIconFallback, itemIconPath } from "./workspaceModel";

export function ItemIcon({ entry }: { entry: WorkspaceEntry }) {
  return <AppIcon path={itemIconPath(entry)} fallback={itemIconFallback(entry)} />;
}
