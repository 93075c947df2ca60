#include "platform/linux/x11_desktop.h"

#include <xcb/res.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/linux/x11_text.h"
#include "window_detect/file_uri.h"

namespace velkin::linux_platform {

namespace {

constexpr uint32_t kAllDesktops = 0xFFFFFFFFu;
constexpr uint32_t kMaxPropertyLongs = 1u << 16;
constexpr size_t kForegroundTitleUnits = 4095;

template <class T>
struct Reply {
  T* p = nullptr;
  explicit Reply(T* r) : p(r) {}
  ~Reply() { std::free(p); }
  Reply(const Reply&) = delete;
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

}  // namespace

struct X11Desktop::Connection {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  bool has_res = false;
  bool has_screensaver = false;

  xcb_atom_t active_window = 0, client_list_stacking = 0, client_list = 0, wm_pid = 0, net_wm_name = 0,
             utf8_string = 0, compound_text = 0, window_type = 0, type_normal = 0, wm_state = 0, skip_taskbar = 0,
             wm_desktop = 0, current_desktop = 0, gtk_bus_name = 0, gtk_window_path = 0;
  std::vector<xcb_atom_t> standard_types;
  // The foreground window's questions, sent along with the idle time's (below): the active
  // window, and what the window active last time is called and belongs to, on the guess
  // that it still is.
  struct Asked {
    xcb_get_property_cookie_t active;
    xcb_window_t window = 0;
    xcb_get_property_cookie_t pid, net_name, wm_name;
  };
  std::optional<Asked> asked;
  xcb_window_t last_active = 0;

  void discard(const xcb_get_property_cookie_t& cookie) { xcb_discard_reply(c, cookie.sequence); }
  void discard_window_questions(const Asked& a) {
    if (!a.window) return;
    discard(a.pid);
    discard(a.net_name);
    discard(a.wm_name);
  }

  ~Connection() {
    if (c) xcb_disconnect(c);
  }

  bool open() {
    int screen_number = 0;
    c = xcb_connect(nullptr, &screen_number);
    if (!c || xcb_connection_has_error(c)) return false;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) return false;
    root = it.data->root;

    const char* names[] = {"_NET_ACTIVE_WINDOW",  "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST",
                           "_NET_WM_PID",         "_NET_WM_NAME",              "UTF8_STRING",
                           "COMPOUND_TEXT",       "_NET_WM_WINDOW_TYPE",       "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_STATE",       "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_DESKTOP",
                           "_NET_CURRENT_DESKTOP", "_GTK_UNIQUE_BUS_NAME",      "_GTK_WINDOW_OBJECT_PATH"};
    xcb_atom_t* slots[] = {&active_window, &client_list_stacking, &client_list, &wm_pid, &net_wm_name,
                           &utf8_string,   &compound_text,        &window_type, &type_normal, &wm_state,
                           &skip_taskbar,  &wm_desktop,           &current_desktop, &gtk_bus_name, &gtk_window_path};
    const char* types[] = {"DESKTOP", "DOCK",          "TOOLBAR",    "MENU",    "UTILITY",      "SPLASH", "DIALOG",
                           "DROPDOWN_MENU", "POPUP_MENU", "TOOLTIP", "NOTIFICATION", "COMBO",  "DND"};
    constexpr size_t kNames = sizeof(names) / sizeof(names[0]);
    constexpr size_t kTypes = sizeof(types) / sizeof(types[0]);
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* n : names) cookies.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(n)), n));
    for (const char* t : types) {
      std::string n = std::string("_NET_WM_WINDOW_TYPE_") + t;
      cookies.push_back(xcb_intern_atom(c, 0, static_cast<uint16_t>(n.size()), n.c_str()));
    }
    for (size_t i = 0; i < cookies.size(); ++i) {
      Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookies[i], nullptr));
      if (!r) return false;
      if (i < kNames) *slots[i] = r->atom;
      else standard_types.push_back(r->atom);
    }
    (void)kTypes;
    if (auto* ext = xcb_get_extension_data(c, &xcb_res_id); ext && ext->present) has_res = true;
    if (auto* ext = xcb_get_extension_data(c, &xcb_screensaver_id); ext && ext->present) has_screensaver = true;
    return true;
  }

  xcb_get_property_cookie_t ask(xcb_window_t w, xcb_atom_t property, xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY,
                                uint32_t longs = kMaxPropertyLongs) {
    return xcb_get_property(c, 0, w, property, type, 0, longs);
  }

  static std::vector<uint32_t> cardinals(xcb_get_property_reply_t* r) {
    std::vector<uint32_t> out;
    if (!r || r->format != 32) return out;
    auto* v = static_cast<uint32_t*>(xcb_get_property_value(r));
    out.assign(v, v + xcb_get_property_value_length(r) / 4);
    return out;
  }

  std::optional<uint32_t> cardinal(xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
    auto v = cardinals(r.p);
    if (v.empty()) return std::nullopt;
    return v.front();
  }

  std::vector<uint32_t> list(xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
    return cardinals(r.p);
  }

  // _NET_WM_NAME, else WM_NAME in whichever of its encodings the client chose.
  std::string title(xcb_get_property_cookie_t net_name, xcb_get_property_cookie_t wm_name) {
    std::string title;
    {
      Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, net_name, nullptr));
      if (r && r->type == utf8_string && r->format == 8) {
        title = replace_invalid_utf8(std::string_view(static_cast<const char*>(xcb_get_property_value(r.p)),
                                                      static_cast<size_t>(xcb_get_property_value_length(r.p))));
      }
    }
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, wm_name, nullptr));
    if (!title.empty() || !r || r->format != 8) return title;
    std::string_view bytes(static_cast<const char*>(xcb_get_property_value(r.p)),
                           static_cast<size_t>(xcb_get_property_value_length(r.p)));
    if (r->type == utf8_string) return replace_invalid_utf8(bytes);
    if (r->type == XCB_ATOM_STRING) return string_property_to_utf8(bytes);
    if (r->type == compound_text) return compound_text_to_utf8(bytes);
    return title;
  }

  // _NET_WM_PID, else the X resource extension's answer; 0 when neither tells.
  uint32_t pid(xcb_window_t w, xcb_get_property_cookie_t wm_pid_cookie) {
    if (auto p = cardinal(wm_pid_cookie); p && *p) return *p;
    if (!has_res) return 0;
    xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    Reply<xcb_res_query_client_ids_reply_t> r(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    if (!r) return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(r.p); it.rem; xcb_res_client_id_value_next(&it)) {
      if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length >= 4) {
        return *xcb_res_client_id_value_value(it.data);
      }
    }
    return 0;
  }

  std::string text(xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
    if (!r || r->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.p)),
                       static_cast<size_t>(xcb_get_property_value_length(r.p)));
  }

  std::string window_class(xcb_get_property_cookie_t cookie) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, nullptr));
    if (!r || r->format != 8) return {};
    std::string value(static_cast<const char*>(xcb_get_property_value(r.p)),
                      static_cast<size_t>(xcb_get_property_value_length(r.p)));
    // "instance\0class\0"
    auto nul = value.find('\0');
    if (nul == std::string::npos) return {};
    std::string cls = value.substr(nul + 1);
    if (auto end = cls.find('\0'); end != std::string::npos) cls.resize(end);
    return replace_invalid_utf8(cls);
  }

  // The first window type this desktop standardises decides; none at all is normal.
  bool normal_type(const std::vector<uint32_t>& types) {
    for (auto t : types) {
      if (t == type_normal) return true;
      if (std::find(standard_types.begin(), standard_types.end(), t) != standard_types.end()) return false;
    }
    return true;
  }
};

X11Desktop::X11Desktop() = default;
X11Desktop::~X11Desktop() = default;

X11Desktop::Connection* X11Desktop::connection() {
  if (connection_ && xcb_connection_has_error(connection_->c)) connection_.reset();
  if (!connection_) {
    auto c = std::make_unique<Connection>();
    if (!c->open()) return nullptr;
    connection_ = std::move(c);
  }
  return connection_.get();
}

std::optional<ForegroundWindow> X11Desktop::foreground_window() {
  std::lock_guard lock(mutex_);
  Connection* x = connection();
  if (!x) return std::nullopt;
  Connection::Asked asked;
  if (x->asked) {
    asked = *x->asked;
    x->asked.reset();
  } else {
    asked.active = x->ask(x->root, x->active_window, XCB_ATOM_WINDOW, 1);
  }
  auto active = x->cardinal(asked.active);
  xcb_window_t w = active ? *active : 0;
  x->last_active = w;
  if (w == 0) {
    x->discard_window_questions(asked);
    return std::nullopt;
  }
  if (asked.window != w) {
    // Another window than last time: asked now, a second round trip.
    x->discard_window_questions(asked);
    asked.window = w;
    asked.pid = x->ask(w, x->wm_pid, XCB_ATOM_CARDINAL, 1);
    asked.net_name = x->ask(w, x->net_wm_name);
    asked.wm_name = x->ask(w, XCB_ATOM_WM_NAME);
  }
  auto net_name = asked.net_name;
  auto wm_name = asked.wm_name;
  uint32_t pid = x->pid(w, asked.pid);
  std::string title = x->title(net_name, wm_name);
  if (pid == 0) return std::nullopt;
  return ForegroundWindow{cut_to_utf16_units(title, kForegroundTitleUnits), w, pid};
}

std::vector<RawWindow> X11Desktop::list_windows() {
  std::lock_guard lock(mutex_);
  Connection* x = connection();
  if (!x) return {};
  auto stacking = x->ask(x->root, x->client_list_stacking, XCB_ATOM_WINDOW);
  auto plain = x->ask(x->root, x->client_list, XCB_ATOM_WINDOW);
  auto desktop_cookie = x->ask(x->root, x->current_desktop, XCB_ATOM_CARDINAL, 1);
  std::vector<uint32_t> windows = x->list(stacking);
  if (windows.empty()) {
    windows = x->list(plain);
  } else {
    (void)x->list(plain);
  }
  auto current = x->cardinal(desktop_cookie);
  std::reverse(windows.begin(), windows.end());  // the stacking list runs bottom to top

  struct Asked {
    xcb_window_t w;
    xcb_get_property_cookie_t transient, type, state, desktop, net_name, wm_name, cls, pid;
  };
  std::vector<Asked> asked;
  asked.reserve(windows.size());
  for (uint32_t w : windows) {
    asked.push_back(Asked{w, x->ask(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1),
                          x->ask(w, x->window_type, XCB_ATOM_ATOM), x->ask(w, x->wm_state, XCB_ATOM_ATOM),
                          x->ask(w, x->wm_desktop, XCB_ATOM_CARDINAL, 1), x->ask(w, x->net_wm_name),
                          x->ask(w, XCB_ATOM_WM_NAME), x->ask(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                          x->ask(w, x->wm_pid, XCB_ATOM_CARDINAL, 1)});
  }
  std::vector<RawWindow> out;
  for (auto& a : asked) {
    // Every reply is collected, also for windows dropped early, so none is left queued.
    auto transient = x->cardinal(a.transient);
    auto types = x->list(a.type);
    auto states = x->list(a.state);
    auto desktop = x->cardinal(a.desktop);
    std::string title = x->title(a.net_name, a.wm_name);
    std::string cls = x->window_class(a.cls);
    bool keep = true;
    if (transient && *transient != 0) keep = false;  // dialogs and palettes of another window
    if (keep && !x->normal_type(types)) keep = false;
    if (keep && std::find(states.begin(), states.end(), x->skip_taskbar) != states.end()) keep = false;
    if (keep && current && desktop && *desktop != kAllDesktops && *desktop != *current) keep = false;
    if (keep && title.empty()) keep = false;
    uint32_t pid = 0;
    if (keep) {
      pid = x->pid(a.w, a.pid);
    } else {
      Reply<xcb_get_property_reply_t> drop(xcb_get_property_reply(x->c, a.pid, nullptr));
    }
    if (keep) out.push_back(RawWindow{std::move(title), std::move(cls), a.w, pid});
  }
  return out;
}

std::string X11Desktop::window_class(uint64_t window) {
  std::lock_guard lock(mutex_);
  Connection* x = connection();
  if (!x) return {};
  return x->window_class(x->ask(static_cast<xcb_window_t>(window), XCB_ATOM_WM_CLASS, XCB_ATOM_STRING));
}

std::vector<X11Desktop::GtkAppWindow> X11Desktop::gtk_app_windows() {
  std::lock_guard lock(mutex_);
  Connection* x = connection();
  if (!x) return {};
  std::vector<uint32_t> windows = x->list(x->ask(x->root, x->client_list, XCB_ATOM_WINDOW));
  struct Asked {
    xcb_window_t w;
    xcb_get_property_cookie_t bus, path, pid;
  };
  std::vector<Asked> asked;
  for (uint32_t w : windows) {
    asked.push_back(Asked{w, x->ask(w, x->gtk_bus_name, x->utf8_string), x->ask(w, x->gtk_window_path, x->utf8_string),
                          x->ask(w, x->wm_pid, XCB_ATOM_CARDINAL, 1)});
  }
  std::vector<GtkAppWindow> out;
  for (auto& a : asked) {
    std::string bus = x->text(a.bus);
    std::string path = x->text(a.path);
    uint32_t pid = x->pid(a.w, a.pid);
    if (!bus.empty() && !path.empty()) out.push_back(GtkAppWindow{a.w, pid, std::move(bus), std::move(path)});
  }
  return out;
}

std::optional<uint32_t> X11Desktop::idle_ms() {
  std::lock_guard lock(mutex_);
  Connection* x = connection();
  if (!x || !x->has_screensaver) return std::nullopt;
  auto info = xcb_screensaver_query_info(x->c, x->root);
  // The tracker asks for the foreground window next, each second: its questions go out
  // with this one, so while the same window stays in front all take one round trip to the
  // server. Answers nobody took are let go.
  if (x->asked) {
    x->discard(x->asked->active);
    x->discard_window_questions(*x->asked);
  }
  Connection::Asked next;
  next.active = x->ask(x->root, x->active_window, XCB_ATOM_WINDOW, 1);
  if (x->last_active) {
    next.window = x->last_active;
    next.pid = x->ask(next.window, x->wm_pid, XCB_ATOM_CARDINAL, 1);
    next.net_name = x->ask(next.window, x->net_wm_name);
    next.wm_name = x->ask(next.window, XCB_ATOM_WM_NAME);
  }
  x->asked = next;
  Reply<xcb_screensaver_query_info_reply_t> r(xcb_screensaver_query_info_reply(x->c, info, nullptr));
  if (!r) return std::nullopt;
  return r->ms_since_user_input;
}

std::string cut_to_utf16_units(const std::string& text, size_t units) {
  size_t used = 0;
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    size_t need = len == 4 ? 2 : 1;  // characters beyond the BMP take a surrogate pair
    if (used + need > units) break;
    used += need;
    i += len;
  }
  return text.substr(0, std::min(i, text.size()));
}

}  // namespace velkin::linux_platform
