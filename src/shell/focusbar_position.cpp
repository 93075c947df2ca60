/*
 * Reads the saved focus bar corner, works out where the bar may sit and moves it there.
 * read_focusbar_position turns the setting into a corner, nothing, or an error that says what is
 * wrong with it. focusbar_placement is pure arithmetic on work areas; position_focusbar feeds it
 * the host's monitors and the bar's outer size, and moves the window only if the corner differs.
 * FocusBarHandle passes its two questions about the native window to the host.
 */
#include <algorithm>
#include <limits>

#include "settings/settings.h"
#include "shell/shell.h"

namespace velkin {

namespace {

AppError wrong_type(const std::string& e) {
  return AppError::internal("setting 'window.focusbar_position' has wrong type: " + e);
}

// Nothing for a non-integer or a value outside 32 bits: 2147483648 is refused here, not wrapped to
// a negative number.
std::optional<int32_t> as_i32(const Json& v) {
  auto i = json_to_i64(v);
  if (!i || *i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*i);
}

// Called after as_i32 has failed, so a value that still reads as a 64-bit integer must be out of
// range; anything else has the wrong type.
std::string describe_int_failure(const Json& v) {
  if (json_to_i64(v)) return "invalid value: integer `" + dump_json(v) + "`, expected i32";
  return json_type_mismatch(v, "i32");
}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return std::max(lo, std::min(v, hi)); }

int32_t saturate32(int64_t v) {
  return static_cast<int32_t>(clamp64(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Squared distance from a point to the nearest pixel of a rectangle: 0 inside. Wide
// enough for any pair of 32-bit corners.
__int128 distance2(const Rect& r, int64_t x, int64_t y) {
  // The last pixel is at x + width - 1: for x 0 and width 100, a point at 150 is measured from 99,
  // so dx is 51. The max keeps a rectangle of zero width at its own edge instead of one pixel
  // before it.
  int64_t nx = clamp64(x, r.x, r.x + std::max<int64_t>(static_cast<int64_t>(r.width) - 1, 0));
  int64_t ny = clamp64(y, r.y, r.y + std::max<int64_t>(static_cast<int64_t>(r.height) - 1, 0));
  // Corners can lie 2^32 apart, and that squared is 2^64, more than a 64-bit integer holds.
  __int128 dx = x - nx;
  __int128 dy = y - ny;
  return dx * dx + dy * dy;
}

}  // namespace

Result<std::optional<FocusPosition>> read_focusbar_position(Connection& conn) {
  VK_ASSIGN(Json v, get_setting(conn, "window.focusbar_position"));
  // Null means that no position was saved, which is not an error.
  if (v.is_null()) return std::optional<FocusPosition>();
  if (v.is_object()) {
    // A repeated member is an error; the parsed value alone cannot show it.
    VK_ASSIGN(auto text, read_setting_text(conn, "window.focusbar_position"));
    if (text) {
      if (auto tracked = parse_json_tracked(*text, nullptr)) {
        // Only a repeat of these two refuses the value; other members of the object are ignored.
        for (const char* k : {"x", "y"}) {
          if (tracked->tainted.count(k) && tracked->value.is_object())
            return wrong_type(std::string("duplicate field `") + k + "`");
        }
      }
    }
    if (!v.contains("x")) return wrong_type("missing field `x`");
    if (!v.contains("y")) return wrong_type("missing field `y`");
    auto x = as_i32(v["x"]);
    if (!x) return wrong_type(describe_int_failure(v["x"]));
    auto y = as_i32(v["y"]);
    if (!y) return wrong_type(describe_int_failure(v["y"]));
    return std::optional<FocusPosition>(FocusPosition{*x, *y});
  }
  // The corner may also be a plain pair: [40, 900] reads as x 40, y 900.
  if (v.is_array()) {
    if (v.size() != 2) {
      return wrong_type("invalid length " + std::to_string(v.size()) +
                        ", expected struct FocusPosition with 2 elements");
    }
    auto x = as_i32(v[0]);
    if (!x) return wrong_type(describe_int_failure(v[0]));
    auto y = as_i32(v[1]);
    if (!y) return wrong_type(describe_int_failure(v[1]));
    return std::optional<FocusPosition>(FocusPosition{*x, *y});
  }
  return wrong_type(json_type_mismatch(v, "struct FocusPosition"));
}

std::shared_ptr<Window> focusbar_window(Host& host) { return host.window("focusbar"); }

AppError focusbar_not_found() { return AppError::not_found("focus bar"); }

Result<FocusBarHandle> create_focusbar_handle(Host& host, Window& window) {
  auto h = window.native_handle();
  if (!h) return window_error_to_app_error(h.error());
  // None is tested on its own because it would pass the comparison if the host's kind were None as
  // well.
  if (h->kind == NativeHandle::Kind::None || h->kind != host.native_handle_kind()) {
    return AppError::internal("the focus bar's window handle is not of this desktop's kind");
  }
  return FocusBarHandle(host, *h);
}

Result<bool> FocusBarHandle::focusbar_is_moving() const {
  auto r = host_->native_window_moving(native_);
  if (!r) return window_error_to_app_error(r.error());
  return *r;
}

Status FocusBarHandle::focusbar_set_topmost() const {
  auto r = host_->native_window_set_topmost(native_);
  if (!r) return window_error_to_app_error(r.error());
  return {};
}

std::optional<FocusPosition> focusbar_placement(const std::vector<Rect>& work_areas, PhysicalSize outer,
                                                std::optional<FocusPosition> wanted) {
  if (work_areas.empty()) return std::nullopt;
  // The first area stands unless another is strictly nearer, which is what keeps the first on a
  // tie. Without a wanted corner no distances are measured.
  const Rect* area = &work_areas.front();
  if (wanted) {
    __int128 best = distance2(*area, wanted->x, wanted->y);
    for (const auto& a : work_areas) {
      __int128 d = distance2(a, wanted->x, wanted->y);
      if (d < best) {
        best = d;
        area = &a;
      }
    }
  }
  const Rect& a = *area;
  // The highest left and top edges at which the bar still fits; the area's own edge
  // when the bar is larger than the area.
  int64_t right = std::max<int64_t>(a.x, static_cast<int64_t>(a.x) + a.width - outer.width);
  int64_t bottom = std::max<int64_t>(a.y, static_cast<int64_t>(a.y) + a.height - outer.height);
  // For a 1920 by 1040 area at 0, 0 and a 320 by 72 bar, right is 1600 and bottom 968, so the
  // default corner is 1584, 952, and a wanted 3000, 500 becomes 1600, 500. The max matters when
  // there are fewer than 16 spare pixels: the default then stays at the area's edge.
  int64_t cx = wanted ? wanted->x : std::max<int64_t>(a.x, right - 16);
  int64_t cy = wanted ? wanted->y : std::max<int64_t>(a.y, bottom - 16);
  // The sums above are 64-bit, since an edge plus a width can pass the 32-bit range; the result is
  // held to that range at the end.
  return FocusPosition{saturate32(clamp64(cx, a.x, right)), saturate32(clamp64(cy, a.y, bottom))};
}

Result<std::optional<FocusPosition>> position_focusbar(Host& host, std::optional<FocusPosition> wanted) {
  auto bar = focusbar_window(host);
  if (!bar) return focusbar_not_found();
  auto size = bar->outer_size();
  if (!size) return window_error_to_app_error(size.error());
  std::vector<Rect> areas;
  for (const auto& m : host.monitors()) areas.push_back(m.work_area);
  auto placed = focusbar_placement(areas, *size, wanted);
  // With no monitor reported the window is left where it is, and the empty answer counts as
  // success.
  if (!placed) return std::optional<FocusPosition>();
  auto current = bar->outer_position();
  if (!current) return window_error_to_app_error(current.error());
  // The repeated layouts of the ticker therefore do not move a bar that is already in place.
  if (current->x != placed->x || current->y != placed->y) {
    auto r = bar->set_position(PhysicalPosition{placed->x, placed->y});
    if (!r) return window_error_to_app_error(r.error());
  }
  return placed;
}

}  // namespace velkin
