// The focus bar's page entry; its controls arrive with the focus-bar views.
export function FocusBarView() {
  return (
    <div className="focusbar-view">
      <span>No active session</span>
    </div>
  );
}
