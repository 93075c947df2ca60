import { useEffect, useState } from "react";
import { appIcon, knownIcon } from "./apps";
import { Icon, type IconName } from "./Icon";

// A program's icon from the back end, or the fallback line icon.
export function AppIcon({ path, fallback }: { path: string | null; fallback: IconName }) {
  const [answer, setAnswer] = useState<{ path: string; src: string | null } | null>(() =>
    path !== null && knownIcon(path) !== undefined ? { path, src: knownIcon(path)! } : null,
  );

  useEffect(() => {
    if (path === null) return;
    const known = knownIcon(path);
    if (known !== undefined) {
      setAnswer({ path, src: known });
      return;
    }
    let live = true;
    void appIcon(path).then((src) => {
      if (live) setAnswer({ path, src });
    });
    return () => {
      live = false;
    };
  }, [path]);

  // An answer for an earlier path is not this one's.
  const src = path !== null && answer?.path === path ? answer.src : null;
  return (
    <span className="app-icon" aria-hidden="true">
      {src ? <img src={src} alt="" width={20} height={20} /> : <Icon name={fallback} size={16} />}
    </span>
  );
}
