/*
 * Reads, creates, changes, orders and deletes project rows. Whole projects are read through one
 * select text and one row mapper; only the source of the open-task count varies: counted on the
 * spot for one project, taken from the connection's kept counts for the list, or a plain 0 when
 * just existence matters. Creating and reordering read and write in one transaction, because a new
 * position is worked out from rows read just before. Deletion runs inside two wrappers that adjust
 * the kept sums and counts.
 */
#include "projects/project.h"

#include <algorithm>

#include "lib/sort_order.h"
#include "lib/ulid.h"
#include "lib/white_space.h"
#include "projects/open_task_counts.h"
#include "stats/project_time.h"

namespace velkin {

namespace {

// The column order differs from the field order; map_project_row reads by position.
// A project row, with `open_count` as its open-task count.
std::string project_select(std::string_view open_count) {
  // The order is tied to the indexes in map_project_row: sort_order is 7 and the count is 8.
  // open_count goes in as SQL text, not as a bound value, and may name the row as p.
  return "SELECT p.id, p.name, p.notes, p.color, p.status, p.created_at, p.updated_at, p.sort_order, " +
         std::string(open_count) + " FROM project p";
}
const std::string kProjectSelect =
    project_select("(SELECT COUNT(*) FROM task t WHERE t.project_id=p.id AND t.status='todo')");
// The same row without its open-task count, which grows with the project's tasks.
const std::string kProjectRowSelect = project_select("0");

Project map_project_row(const Row& r) {
  Project p;
  p.id = r.text(0);
  p.name = r.text(1);
  p.notes = r.opt_text(2);
  p.color = r.text(3);
  p.status = r.text(4);
  p.created_at = r.i64(5);
  p.updated_at = r.i64(6);
  p.sort_order = r.f64(7);
  p.open_task_count = r.i64(8);
  return p;
}

bool is_palette_key(const std::string& key) {
  return std::find(PROJECT_PALETTE.begin(), PROJECT_PALETTE.end(), key) != PROJECT_PALETTE.end();
}

}  // namespace

Json serialize_project(const Project& p) {
  Json j = Json::object();
  j["id"] = p.id;
  j["name"] = p.name;
  j["notes"] = json_opt(p.notes);
  j["color"] = p.color;
  j["status"] = p.status;
  j["sort_order"] = p.sort_order;
  j["created_at"] = p.created_at;
  j["updated_at"] = p.updated_at;
  j["open_task_count"] = p.open_task_count;
  return j;
}

Json serialize_projects(const std::vector<Project>& projects) {
  return json_array(projects, serialize_project);
}

Result<std::optional<Project>> get_project(Connection& conn, const std::string& id) {
  return conn.query_optional<Project>(kProjectSelect + " WHERE p.id=?1", {id}, map_project_row);
}

Result<bool> project_exists(Connection& conn, const std::string& id) {
  VK_ASSIGN(auto found,
            conn.query_optional<Project>(kProjectRowSelect + " WHERE p.id=?1", {id}, map_project_row));
  return found.has_value();
}

Result<Project> project_required(Connection& conn, const std::string& id) {
  VK_ASSIGN(auto p, get_project(conn, id));
  if (!p) return AppError::not_found("project");
  return std::move(*p);
}

Result<std::vector<Project>> list_projects(Connection& conn) {
  // The counts the connection keeps, one row per project, not every open task counted again.
  VK_TRY(keep_open_task_counts(conn));
  // Must follow keep_open_task_counts, since the select reads its temporary table. The id settles
  // equal sort_order values, so the order is the same at each read.
  return conn.query_all<Project>(project_select(kKeptOpenTaskCount) + " ORDER BY p.sort_order,p.id", {},
                                 map_project_row);
}

Result<std::optional<std::string>> project_color(Connection& conn, const std::string& id) {
  return conn.query_optional<std::string>("SELECT color FROM project WHERE id=?1", {id},
                                          [](const Row& r) { return r.text(0); });
}

Result<std::unordered_map<std::string, std::pair<std::string, std::string>>> project_names(Connection& conn) {
  std::unordered_map<std::string, std::pair<std::string, std::string>> out;
  VK_TRY(conn.each("SELECT id, name, color FROM project", {}, [&](const Row& r) {
    out.emplace(r.text(0), std::make_pair(r.text(1), r.text(2)));
    return true;
  }));
  return out;
}

Result<std::string> clean_project_name(std::string_view text) {
  std::string name = trim_white_space(text);
  if (name.empty()) return AppError::invalid("project name must not be empty");
  return name;
}

// Keeps the first key with the lowest count. With two blue projects and one green, blue sets
// lowest to 2, green lowers it to 1, purple to 0, and no later key can go below 0, so purple is
// the answer. With no projects it is blue.
std::string least_used_color(const std::vector<Project>& projects) {
  auto uses = [&](std::string_view key) {
    return std::count_if(projects.begin(), projects.end(), [&](const Project& p) { return p.color == key; });
  };
  std::string_view best = PROJECT_PALETTE[0];
  auto lowest = uses(best);
  for (size_t i = 1; i < PROJECT_PALETTE.size(); ++i) {
    auto n = uses(PROJECT_PALETTE[i]);
    if (n < lowest) {  // strictly lower: a tie keeps the earlier key
      best = PROJECT_PALETTE[i];
      lowest = n;
    }
  }
  return std::string(best);
}

// No neighbour_id gives an empty optional, which reorder_project takes as no limit on that side. A
// given one must be another, existing, active project.
Result<std::optional<double>> project_neighbour_order(Connection& conn, const std::string& moved_id,
                                                      const std::optional<std::string>& neighbour_id) {
  if (!neighbour_id) return std::optional<double>();
  if (*neighbour_id == moved_id) return AppError::invalid("a project cannot be its own neighbour");
  VK_ASSIGN(auto n, get_project(conn, *neighbour_id));
  if (!n) return AppError::not_found("project");
  if (n->status != "active") return AppError::invalid("neighbours must be active projects");
  return std::optional<double>(n->sort_order);
}

Status set_project_sort_order(Connection& conn, const std::string& id, double value, int64_t now) {
  VK_TRY(conn.execute("UPDATE project SET sort_order=?2,updated_at=?3 WHERE id=?1", {id, value, now}));
  return {};
}

// The list is read inside the transaction, so colour and position are chosen from the same
// projects the new row joins. Archived projects count for both.
Result<Project> create_project(Connection& conn, const Clock& clock, const std::string& name) {
  VK_ASSIGN(std::string clean, clean_project_name(name));
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(auto projects, list_projects(conn));
  Project p;
  p.color = least_used_color(projects);
  int64_t now = clock.now_ms();
  p.id = new_ulid(now);
  p.name = std::move(clean);
  p.status = "active";
  p.created_at = now;
  p.updated_at = now;
  // The list is sorted by sort_order, so its last project has the highest: after one at 3 steps
  // the new one gets 4. The very first gets one step, not 0.
  p.sort_order = projects.empty() ? kOrderStep : projects.back().sort_order + kOrderStep;
  VK_TRY(conn.execute(
      "INSERT INTO project(id,name,notes,color,status,created_at,updated_at,sort_order) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
      {p.id, p.name, p.notes, p.color, p.status, p.created_at, p.updated_at, p.sort_order}));
  VK_TRY(tx.commit());
  return p;
}

// Lays the patch over the stored project, then writes the result back in one UPDATE. Every check
// comes before that, so one bad field leaves the whole row as it was. sort_order is not written
// here.
Result<Project> update_project(Connection& conn, const Clock& clock, const std::string& id, const ProjectPatch& patch) {
  VK_ASSIGN(Project p, project_required(conn, id));
  if (patch.name) {
    VK_ASSIGN(p.name, clean_project_name(*patch.name));
  }
  if (patch.notes) p.notes = *patch.notes;
  if (patch.color) {
    if (!is_palette_key(*patch.color)) return AppError::invalid("unknown project color");
    p.color = *patch.color;
  }
  if (patch.status) {
    if (*patch.status != "active" && *patch.status != "archived") {
      return AppError::invalid("project status must be active or archived");
    }
    p.status = *patch.status;
  }
  p.updated_at = clock.now_ms();
  VK_TRY(conn.execute("UPDATE project SET name=?2,notes=?3,color=?4,status=?5,updated_at=?6 WHERE id=?1",
                      {p.id, p.name, p.notes, p.color, p.status, p.updated_at}));
  return p;
}

// before_id names the project that will stand ahead of the moved one, after_id the one behind it.
// The new value is their midpoint: 2.5 between 2 and 3. With one neighbour it lies a step beyond
// that one; with none the position stays and only updated_at moves.
Result<Project> reorder_project(Connection& conn, const Clock& clock, const std::string& id,
                                const std::optional<std::string>& before_id, const std::optional<std::string>& after_id) {
  VK_ASSIGN(auto tx, Transaction::begin(conn));
  VK_ASSIGN(Project p, project_required(conn, id));
  if (p.status != "active") return AppError::invalid("only active projects can be moved");
  VK_ASSIGN(auto before, project_neighbour_order(conn, id, before_id));
  VK_ASSIGN(auto after, project_neighbour_order(conn, id, after_id));
  int64_t now = clock.now_ms();

  // Neighbours given in the wrong order have a negative gap and land here too. Renumbering keeps
  // their order, so the check after it still finds them reversed and refuses. The same project
  // given on both sides ends there with equal values.
  if (before && after && *after - *before < kMinOrderGap) {
    // No room between them: renumber the whole list, archived projects included.
    VK_ASSIGN(auto all, list_projects(conn));
    for (size_t i = 0; i < all.size(); ++i) {
      VK_TRY(set_project_sort_order(conn, all[i].id, kOrderStep * static_cast<double>(i + 1), now));
    }
    // The values read before the renumbering are stale now, so both neighbours are read again.
    VK_ASSIGN(Project b, project_required(conn, *before_id));
    VK_ASSIGN(Project a, project_required(conn, *after_id));
    before = b.sort_order;
    after = a.sort_order;
    if (*before >= *after) return AppError::invalid("before_id must come before after_id");
  }

  // Renumbering cannot leave a stale value in use here: it needs both neighbours, and then the
  // midpoint replaces this one.
  double value = p.sort_order;
  if (before && after) value = (*before + *after) / 2;
  else if (before) value = *before + kOrderStep;
  else if (after) value = *after - kOrderStep;
  VK_TRY(set_project_sort_order(conn, id, value, now));
  VK_ASSIGN(Project moved, project_required(conn, id));
  VK_TRY(tx.commit());
  return moved;
}

Status delete_project_row(Connection& conn, const std::string& id) {
  // Its tasks lose their project (the key's ON DELETE SET NULL): the kept all-time sums of
  // the statistics and the open-task counts follow that in one step rather than once for
  // each task.
  return take_tasks_out_of_project(conn, id, [&]() -> Status {
    return take_open_tasks_out_of_project(conn, id, [&]() -> Status {
      VK_ASSIGN(int64_t deleted, conn.execute("DELETE FROM project WHERE id=?1", {id}));
      if (deleted == 0) return AppError::not_found("project");
      return {};
    });
  });
}

}  // namespace velkin
