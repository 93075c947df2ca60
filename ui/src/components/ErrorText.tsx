import { useEffect, useRef } from "react";

// An error line that is there only while there is an error to show. With `reveal` it is
// scrolled into sight when it appears, so a refused action does not look like nothing.
export function ErrorText({ error, reveal }: { error: string | null; reveal?: boolean }) {
  const line = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    // The middle, clear of a form's sticky buttons.
    if (reveal && error !== null) line.current?.scrollIntoView({ block: "center" });
  }, [reveal, error]);
  if (error === null) return null;
  return (
    <p ref={line} role="alert" className="error">
      {error}
    </p>
  );
}
