#include <algorithm>
#include <limits>

#include "settings/settings.h"
#include "shell/shell.h"

namespace velkin {

namespace {

AppError wrong_type(const std::string& e) {
  return AppError::internal("setting 'window.focusbar_position' has wrong type: " + e);
}

std::optional<int32_t> as_i32(const Json& v) {
  auto i = json_to_i64(v);
  if (!i || *i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*i);
}

std::string describe_int_failure(const Json& v) {
  if (json_to_i64(v)) return "invalid value: integer `" + dump_json(v) + "`, expected i32";
  return json_type_mismatch(v, "i32");
}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return std::max(lo, std::min(v, hi)); }

// Squared distance from a point to a rectangle; 0 inside.
int64_t distance2(const Rect& r, int64_t x, int64_t y) {
  int64_t dx = x < r.x ? r.x - x : (x >= r.x + static_cast<int64_t>(r.width) ? x - (r.x + r.width) + 1 : 0);
  int64_t dy = y < r.y ? r.y - y : (y >= r.y + static_cast<int64_t>(r.height) ? y - (r.y + r.height) + 1 : 0);
  return dx * dx + dy * dy;
}

}  // namespace

Result<std::optional<FocusPosition>> read_focusbar_position(Connection& conn) {
  VK_ASSIGN(Json v, get_setting(conn, "window.focusbar_position"));
  if (v.is_null()) return std::optional<FocusPosition>();
  if (v.is_object()) {
    // A repeated member is an error; the parsed value alone cannot show it.
    VK_ASSIGN(auto text, read_setting_text(conn, "window.focusbar_position"));
    if (text) {
      if (auto tracked = parse_json_tracked(*text, nullptr)) {
        for (const char* k : {"x", "y"}) {
          if (tracked->tainted.count(k) && tracked->value.is_object()) return wrong_type(std::string("duplicate field `") + k + "`");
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
  if (v.is_array()) {
    if (v.size() != 2) {
      return wrong_type("invalid length " + std::to_string(v.size()) + ", expected struct FocusPosition with 2 elements");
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

Result<FocusBarHandle> create_focusbar_handle(Window& window) {
  auto h = window.native_handle();
  if (!h) return window_error_to_app_error(h.error());
  if (h->kind == NativeHandle::Kind::None) return AppError::internal("unsupported window handle");
  return FocusBarHandle{*h};
}

Result<std::optional<FocusPosition>> position_focusbar(Host& host, std::optional<FocusPosition> saved) {
  auto bar = focusbar_window(host);
  if (!bar) return AppError::not_found("focus bar");
  auto monitors = host.monitors();
  if (monitors.empty()) return std::optional<FocusPosition>();
  auto size = bar->outer_size();
  if (!size) return window_error_to_app_error(size.error());
  const Monitor* m = &monitors.front();
  int64_t x = 0;
  int64_t y = 0;
  if (saved) {
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const auto& mon : monitors) {
      int64_t d = distance2(mon.area, saved->x, saved->y);
      if (d < best) {
        best = d;
        m = &mon;
      }
    }
    x = saved->x;
    y = saved->y;
  } else {
    x = static_cast<int64_t>(m->work_area.x) + m->work_area.width - size->width - 16;
    y = static_cast<int64_t>(m->work_area.y) + m->work_area.height - size->height - 16;
  }
  const Rect& wa = m->work_area;
  int64_t max_x = std::max<int64_t>(wa.x, static_cast<int64_t>(wa.x) + wa.width - size->width);
  int64_t max_y = std::max<int64_t>(wa.y, static_cast<int64_t>(wa.y) + wa.height - size->height);
  FocusPosition applied{static_cast<int32_t>(clamp64(x, wa.x, max_x)), static_cast<int32_t>(clamp64(y, wa.y, max_y))};
  auto current = bar->outer_position();
  if (!current) return window_error_to_app_error(current.error());
  if (current->x != applied.x || current->y != applied.y) {
    auto r = bar->set_position(PhysicalPosition{applied.x, applied.y});
    if (!r) return window_error_to_app_error(r.error());
  }
  return std::optional<FocusPosition>(applied);
}

}  // namespace velkin
