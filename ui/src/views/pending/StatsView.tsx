import { EmptyState } from "../../components/EmptyState";

// Stands in for the statistics view.
export function StatsView() {
  return (
    <section className="view" aria-label="Stats">
      <h1 className="view-title">Stats</h1>
      <EmptyState icon="chart" title="Weekly statistics" text="Time per day, task and project, and each session's detail, will show here." />
    </section>
  );
}
