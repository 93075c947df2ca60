// An error line that is there only while there is an error to show.
export function ErrorText({ error }: { error: string | null }) {
  if (error === null) return null;
  return (
    <p role="alert" className="error">
      {error}
    </p>
  );
}
