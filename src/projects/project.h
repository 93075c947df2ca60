#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "lib/clock.h"
#include "lib/json.h"
#include "lib/result.h"

namespace velkin {

// The project colour keys; the order decides ties in the colour of a new project.
inline constexpr std::array<std::string_view, 16> PROJECT_PALETTE = {
    "blue", "green", "purple", "orange", "pink", "teal", "red", "yellow",
    "indigo", "cyan", "lime", "amber", "rose", "violet", "brown", "sky"};

// One project as the commands return it; the field order is the JSON key order.
struct Project {
  std::string id;
  std::string name;
  std::optional<std::string> notes;
  std::string color;
  std::string status = "active";
  double sort_order = 0;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  int64_t open_task_count = 0;  // counted when read, never stored

  bool operator==(const Project&) const = default;
};

// What project_update changes. Absent and null leave name, color and status alone;
// notes tell absent (outer none) from null (inner none).
struct ProjectPatch {
  std::optional<std::string> name;
  std::optional<std::optional<std::string>> notes;
  std::optional<std::string> color;
  std::optional<std::string> status;
};


Json serialize_project(const Project& p);
Json serialize_projects(const std::vector<Project>& projects);

Result<std::optional<Project>> get_project(Connection& conn, const std::string& id);
// Whether the project is there, its row read as get_project reads it but without counting
// its open tasks.
Result<bool> project_exists(Connection& conn, const std::string& id);
// The project, or NotFound "project".
Result<Project> project_required(Connection& conn, const std::string& id);
// Every project, archived ones too, by sort_order, then id.
Result<std::vector<Project>> list_projects(Connection& conn);
// The project's colour, or none when there is no such project; without the count of its
// open tasks, which a colour does not need.
Result<std::optional<std::string>> project_color(Connection& conn, const std::string& id);
// Every project's name and colour by id, without the count of its open tasks.
Result<std::unordered_map<std::string, std::pair<std::string, std::string>>> project_names(Connection& conn);
// Trimmed of white space; Invalid "project name must not be empty" when nothing is left.
Result<std::string> clean_project_name(std::string_view text);
// The least used palette key among the projects; ties go to the earlier key.
std::string least_used_color(const std::vector<Project>& projects);
Result<std::optional<double>> project_neighbour_order(Connection& conn, const std::string& moved_id,
                                                      const std::optional<std::string>& neighbour_id);
Status set_project_sort_order(Connection& conn, const std::string& id, double value, int64_t now);

// The operations behind the project commands; each runs on the caller's locked connection.
Result<Project> create_project(Connection& conn, const Clock& clock, const std::string& name);
Result<Project> update_project(Connection& conn, const Clock& clock, const std::string& id, const ProjectPatch& patch);
Result<Project> reorder_project(Connection& conn, const Clock& clock, const std::string& id,
                                const std::optional<std::string>& before_id, const std::optional<std::string>& after_id);
// Deletes the project row; its tasks and repeat rules lose their project, its links go.
// NotFound "project" when there was no such row.
Status delete_project_row(Connection& conn, const std::string& id);

}  // namespace velkin
