// velkin-test-server: serves the built page over loopback and connects its bridge to
// the real core on the headless host. Test infrastructure only; never shipped.
//
//   velkin-test-server --data-dir DIR --dist ui/dist [--port N] [--clock MS]
//
// Prints "listening <port>" once ready. The page gets, at document start, the same
// globals the desktop host injects: the window label (from ?window=), the platform,
// and a `velkin` message handler whose postMessage goes to POST /__bridge/invoke.
// Events reach the page over GET /__bridge/events (server-sent events).
// The host's own services ({"shell": name, "args"}) are allowed per window as the desktop
// host allows them: "start_dragging" for the focus bar only, "dialog_open" (the file and
// folder picker) for the main window only; accepted calls are recorded.
// Test controls: POST /__test/visible {"label","visible"}, /__test/dialog {"path"|null},
// /__test/clock {"ms"}, /__test/query {"sql"} (rows as arrays), /__test/theme (the window
// theme the core last set: "light", "dark", "system", or null before any), /__test/quit,
// /__test/tray {"id"} (a tray menu item chosen, on the main thread), /__test/window
// {"label"} (visible, x, y, width, height), /__test/shell-calls (accepted host services as
// {"window","name"}), /__test/idle {"ms"|null}, /__test/foreground {"app_id","app_name",
// "title"}|null (what the desktop answers the tracker), /__test/advance {"ms"} (the clock
// moves on a second at a time with one tracker sample after each, as that much time at
// the desk would), /__test/update-ready {"version"} (an update downloaded and announced;
// nothing is ever fetched, and installing it fails).
// The scripted desktop: /__test/windows [{"app_id","app_path","app_name","title","detected"}]
// (what the window listing answers), /__test/apps {"entries": [{"name","path"}],
// "icons": [{"path","rgba": [r,g,b,a]}]} (the application entries and their icons).
// The shell's own services: /__test/open-dialog {"paths": [...]|null} queues the answer of
// the next file or folder picker (none queued: cancelled), /__test/open-dialog-requests
// answers the pickers asked for so far, /__test/file-drop {"type","paths","x","y"} sends a
// native file drop event to the main window.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/configuration.h"
#include "browser_server/http.h"
#include "browser_server/scripted_desktop.h"
#include "commands/dispatch.h"
#include "commands/page_message.h"
#include "db/db.h"
#include "host/headless/headless_host.h"
#include "items/open_windows.h"
#include "lib/clock.h"
#include "platform/fake/fake_platform.h"
#include "shell/shell.h"
#include "shell/updater.h"
#include "tracker/tracker_loop.h"

using namespace velkin;
using namespace velkin::test_server;

namespace {

std::atomic<bool> g_quit{false};

struct EventClient {
  int fd;
  std::string label;
  bool alive = true;
};

class Server {
 public:
  Server(HeadlessHost& host, std::filesystem::path dist, std::shared_ptr<SwitchableClock> clock,
         PlatformServices platform)
      : host_(host), dist_(std::move(dist)), clock_(std::move(clock)), platform_(std::move(platform)) {}

  void on_event(const RecordedEvent& e) {
    Json msg = Json::object();
    msg["event"] = e.name;
    msg["payload"] = e.payload;
    std::string frame = "data: " + dump_json(msg) + "\n\n";
    std::lock_guard lock(clients_mutex_);
    for (auto& c : clients_) {
      if (!c.alive) continue;
      if (e.target && *e.target != c.label) continue;
      ssize_t n = send(c.fd, frame.data(), frame.size(), MSG_NOSIGNAL);
      if (n < 0) c.alive = false;
    }
  }

  void handle(int fd) {
    Request req;
    if (!read_request(fd, req)) {
      close(fd);
      return;
    }
    if (req.path == "/__bridge/events") {
      send_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n\r\n: open\n\n");
      std::lock_guard lock(clients_mutex_);
      clients_.push_back(EventClient{fd, req.query.count("window") ? req.query["window"] : "main"});
      return;  // kept open; closed when the client goes
    }
    if (req.method == "POST" && req.path == "/__bridge/invoke") {
      respond(fd, 200, "application/json", invoke(req));
    } else if (req.path == "/__bridge/shim.js") {
      respond(fd, 200, "text/javascript; charset=utf-8", shim_script());
    } else if (req.method == "POST" && req.path.rfind("/__test/", 0) == 0) {
      std::string out;
      int code = control(req, out);
      respond(fd, code, "application/json", out);
    } else {
      serve_file(fd, req.path);
    }
    close(fd);
  }

 private:
  // Runs on the main thread like the desktop host's bridge, and waits for the answer. A
  // batch's calls are each taken as if they had come alone, and answered together.
  std::string invoke(const Request& req) {
    std::string label = req.query.count("window") ? req.query.at("window") : "main";
    struct Slot {
      std::mutex m;
      std::condition_variable cv;
      bool done = false;
      std::string text;
    };
    auto slot = std::make_shared<Slot>();
    auto finish = [slot](std::string text) {
      std::lock_guard lock(slot->m);
      slot->text = std::move(text);
      slot->done = true;
      slot->cv.notify_all();
    };
    if (auto calls = read_page_batch(req.body)) {
      auto replies = page_batch_replies(calls->size(), [finish](std::string list) { finish(page_reply_text(true, list)); });
      for (size_t i = 0; i < calls->size(); ++i) start_call(label, (*calls)[i], std::move(replies[i]));
    } else {
      start_call(label, req.body,
                 PageCallReply{[finish](bool ok, Json value) { finish(page_reply_text(ok, dump_json(value))); },
                               [finish](bool ok, std::string text) { finish(page_reply_text(ok, text)); }});
    }
    std::unique_lock lock(slot->m);
    slot->cv.wait(lock, [&] { return slot->done; });
    return std::move(slot->text);
  }

  // One message of the page, answered through `reply` from whichever thread answers.
  void start_call(const std::string& label, std::string_view text, PageCallReply reply) {
    std::string refusal;
    auto message = read_page_message(text, &refusal);
    if (!message) {
      reply.reply(false, Json(refusal));
      return;
    }
    if (message->kind == PageMessage::Kind::Shell) {
      shell_call(label, *message, reply.reply);
      return;
    }
    Call call;
    call.name = message->name;
    call.args_json = message->args_json;
    call.window_label = label;
    call.reply = std::move(reply.reply);
    call.reply_text = std::move(reply.reply_text);
    host_.post_main([this, call] {
      if (!dispatch_command(host_, call)) call.reply(false, Json(unknown_command_text(call.name)));
    });
  }

  // The desktop host's own services: the same names, windows and refusals.
  void shell_call(const std::string& label, const PageMessage& message, const std::function<void(bool, Json)>& reply) {
    const std::string& name = message.name;
    const char* allowed = name == "start_dragging" ? "focusbar" : name == "dialog_open" ? "main" : nullptr;
    if (!allowed) {
      reply(false, Json("shell command " + name + " not found"));
      return;
    }
    if (label != allowed) {
      reply(false, Json(name + " not allowed on window " + label));
      return;
    }
    {
      Json call = Json::object();
      call["window"] = label;
      call["name"] = name;
      std::lock_guard lock(shell_calls_mutex_);
      shell_calls_.push_back(std::move(call));
    }
    reply(true, name == "dialog_open" ? picker_.open(message.shell_args) : Json(nullptr));
  }

  // Runs fn on the main thread, as the desktop's event loop would, and waits for it;
  // false when the loop did not get to it (the program is ending).
  bool on_main(std::function<void()> fn) {
    struct Done {
      std::mutex m;
      std::condition_variable cv;
      bool finished = false;
    };
    auto done = std::make_shared<Done>();
    host_.post_main([fn = std::move(fn), done] {
      fn();
      std::lock_guard lock(done->m);
      done->finished = true;
      done->cv.notify_all();
    });
    std::unique_lock lock(done->m);
    return done->cv.wait_for(lock, std::chrono::seconds(10), [&] { return done->finished; });
  }

  int control(const Request& req, std::string& out) {
    Json body = Json::object();
    if (!req.body.empty()) {
      std::string error;
      auto parsed = parse_json(req.body, &error);
      if (!parsed) {
        out = dump_json(Json(error));
        return 400;
      }
      body = std::move(*parsed);
    }
    out = "null";
    if (req.path == "/__test/visible") {
      host_.set_window_visible(body.value("label", "main"), body.value("visible", true));
    } else if (req.path == "/__test/dialog") {
      if (body.contains("path") && body["path"].is_string()) host_.script_dialog(body["path"].get<std::string>());
      else host_.script_dialog(std::nullopt);
    } else if (req.path == "/__test/clock") {
      clock_->set_manual(body.value("ms", int64_t{0}));
    } else if (req.path == "/__test/query") {
      auto db = host_.state().get<Db>();
      Json rows = Json::array();
      auto conn = db->lock();
      QueryCursor cur(*conn, body.value("sql", ""), {});
      while (cur.next()) {
        Row row = cur.row();
        Json r = Json::array();
        for (int i = 0; i < row.column_count(); ++i) {
          switch (row.type(i)) {
            case Row::Type::Null: r.push_back(nullptr); break;
            case Row::Type::Integer: r.push_back(row.i64(i)); break;
            case Row::Type::Real: r.push_back(row.f64(i)); break;
            default: r.push_back(row.opt_text(i).value_or("")); break;
          }
        }
        rows.push_back(r);
      }
      if (cur.error()) {
        out = dump_json(Json(cur.error()->message));
        return 400;
      }
      out = dump_json(rows);
    } else if (req.path == "/__test/theme") {
      // A browser cannot be themed from here; the test shows the page in this scheme.
      auto theme = host_.theme();
      if (!theme) out = "null";
      else if (*theme == Theme::Light) out = R"("light")";
      else if (*theme == Theme::Dark) out = R"("dark")";
      else out = R"("system")";
    } else if (req.path == "/__test/windows") {
      std::static_pointer_cast<FakeWindowLister>(platform_.lister)->set(windows_from(body));
    } else if (req.path == "/__test/apps") {
      auto apps = std::static_pointer_cast<FakeAppCatalog>(platform_.apps);
      std::vector<AppEntry> entries;
      for (const auto& e : body.value("entries", Json::array())) {
        AppEntry entry;
        if (e.contains("name") && e["name"].is_string()) entry.name = e["name"].get<std::string>();
        entry.path = e.value("path", "");
        entries.push_back(std::move(entry));
      }
      apps->set_entries(std::move(entries));
      for (const auto& i : body.value("icons", Json::array())) apps->set_icon(i.value("path", ""), solid_icon(i["rgba"]));
    } else if (req.path == "/__test/open-dialog") {
      picker_.queue(body.contains("paths") ? body["paths"] : Json(nullptr));
    } else if (req.path == "/__test/open-dialog-requests") {
      out = dump_json(picker_.requests());
    } else if (req.path == "/__test/file-drop") {
      Json payload = Json::object();
      payload["type"] = body.value("type", "drop");
      payload["paths"] = body.value("paths", Json::array());
      if (body.contains("x") && body.contains("y")) {
        payload["position"] = Json{{"x", body["x"]}, {"y", body["y"]}};
      } else {
        payload["position"] = nullptr;
      }
      (void)host_.emit_to("main", "shell://file-drop", payload);
    } else if (req.path == "/__test/quit") {
      g_quit = true;
    } else if (req.path == "/__test/tray") {
      std::string id = body.value("id", "");
      bool ran = on_main([this, id] {
        if (auto tray = host_.tray()) tray->click(id);
      });
      if (!ran) return 503;
    } else if (req.path == "/__test/window") {
      std::string label = body.value("label", "main");
      auto w = std::make_shared<Json>(Json::object());
      bool ran = on_main([this, label, w] {
        auto& st = host_.window_state(label);
        (*w)["visible"] = st.visible;
        (*w)["x"] = st.position.x;
        (*w)["y"] = st.position.y;
        (*w)["width"] = st.size.width;
        (*w)["height"] = st.size.height;
      });
      if (!ran) return 503;
      out = dump_json(*w);
    } else if (req.path == "/__test/shell-calls") {
      std::lock_guard lock(shell_calls_mutex_);
      out = dump_json(shell_calls_);
    } else if (req.path == "/__test/idle") {
      auto idle = std::dynamic_pointer_cast<FakeIdle>(platform_.idle);
      if (!idle) return 404;
      if (body.contains("ms") && body["ms"].is_number()) {
        idle->set(static_cast<uint32_t>(std::clamp<int64_t>(body["ms"].get<int64_t>(), 0, UINT32_MAX)));
      } else {
        idle->set(std::nullopt);
      }
    } else if (req.path == "/__test/foreground") {
      auto fg = std::dynamic_pointer_cast<FakeForeground>(platform_.foreground);
      if (!fg) return 404;
      if (!body.is_object() || !body.contains("app_id")) {
        fg->set(std::nullopt, std::nullopt);
      } else {
        ForegroundWindow w;
        w.title = body.value("title", "");
        w.handle = ++window_handles_;
        w.pid = 4000 + static_cast<uint32_t>(window_handles_);
        WindowInfo info;
        info.app_id = body.value("app_id", "");
        info.app_name = body.value("app_name", "");
        info.app_path = "/usr/bin/" + info.app_id;
        info.title = w.title;
        fg->set(w, info);
      }
    } else if (req.path == "/__test/update-ready") {
      auto updates = host_.state().get<Updates>();
      if (!updates) return 404;
      UpdateInfo info;
      info.version = body.value("version", "0.0.0");
      updates->lock()->ready = HeldUpdate{std::move(info), {}};
      (void)host_.emit_to("main", "update://ready", Json(true));
    } else if (req.path == "/__test/advance") {
      int64_t ms = body.value("ms", int64_t{0});
      // A sample now as well, so the stretch starts at this instant whatever the tracker
      // thread did since the last change.
      SampleCache cache;
      tracker_step(host_, cache);
      for (int64_t moved = 0; moved < ms; moved += 1000) {
        clock_->advance(std::min<int64_t>(1000, ms - moved));
        tracker_step(host_, cache);
      }
    } else {
      return 404;
    }
    return 200;
  }

  void serve_file(int fd, std::string path) {
    if (path == "/" || path.empty()) path = "/index.html";
    if (path.find("..") != std::string::npos) {
      respond(fd, 404, "text/plain", "not found");
      return;
    }
    std::ifstream in(dist_ / path.substr(1), std::ios::binary);
    if (!in) {
      respond(fd, 404, "text/plain", "not found");
      return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string body = ss.str();
    if (path == "/index.html") {
      // After the page's policy, before its module runs (modules wait for the whole page).
      const std::string shim = "<script src=\"/__bridge/shim.js\"></script>";
      auto end = body.find("</head>");
      if (end != std::string::npos) body.insert(end, shim);
      else body = shim + body;
    }
    respond(fd, 200, content_type(path), body);
  }

  HeadlessHost& host_;
  std::filesystem::path dist_;
  std::shared_ptr<SwitchableClock> clock_;
  PlatformServices platform_;
  ScriptedPicker picker_;
  std::mutex shell_calls_mutex_;
  Json shell_calls_ = Json::array();
  uint64_t window_handles_ = 0;
  std::mutex clients_mutex_;
  std::list<EventClient> clients_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string data_dir, dist;
  int port = 0;
  std::optional<int64_t> clock_ms;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data-dir" && i + 1 < argc) data_dir = argv[++i];
    else if (a == "--dist" && i + 1 < argc) dist = argv[++i];
    else if (a == "--port" && i + 1 < argc) port = std::stoi(argv[++i]);
    else if (a == "--clock" && i + 1 < argc) clock_ms = std::stoll(argv[++i]);
    else {
      std::fprintf(stderr, "usage: velkin-test-server --data-dir DIR --dist DIR [--port N] [--clock MS]\n");
      return 2;
    }
  }
  if (data_dir.empty() || dist.empty()) {
    std::fprintf(stderr, "usage: velkin-test-server --data-dir DIR --dist DIR [--port N] [--clock MS]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGTERM, [](int) { g_quit = true; });
  signal(SIGINT, [](int) { g_quit = true; });

  AppContext context = build_app_context();
  HeadlessHost host(context, data_dir);
  auto clock = std::make_shared<SwitchableClock>();
  if (clock_ms) clock->set_manual(*clock_ms);
  PlatformServices platform = make_fake_platform();
  AppOptions options{platform, clock};
  options.updater = [](const AppContext&, std::function<void()>) -> Result<std::unique_ptr<UpdaterService>> {
    return std::unique_ptr<UpdaterService>(std::make_unique<ScriptedUpdater>());
  };
  AppRuntime app(context, std::move(options));
  auto setup = app.setup_app(host);
  if (!setup) {
    std::fprintf(stderr, "%s\n", setup_failure_text(setup.error()).c_str());
    return 1;
  }
  Server server(host, dist, clock, platform);
  host.set_event_sink([&server](const RecordedEvent& e) { server.on_event(e); });

  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 64) != 0) {
    std::perror("velkin-test-server: listen");
    return 1;
  }
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::printf("listening %d\n", ntohs(addr.sin_port));
  std::fflush(stdout);

  std::thread acceptor([&] {
    while (!g_quit) {
      int fd = accept(listener, nullptr, nullptr);
      if (fd < 0) {
        if (g_quit) break;
        continue;
      }
      std::thread([&server, fd] { server.handle(fd); }).detach();
    }
  });

  // The main thread: runs what the host posts, as the desktop's event loop does.
  while (!g_quit && !host.exit_requested()) {
    host.wait_and_pump(std::chrono::milliseconds(100));
    host.take_events();
  }
  g_quit = true;
  shutdown(listener, SHUT_RDWR);
  close(listener);
  acceptor.join();
  app.on_run_event(host, RunEvent::ExitRequested);
  app.on_run_event(host, RunEvent::Exit);
  host.pump();
  // Connection threads may still wait on sockets; end without running their destructors.
  std::fflush(stdout);
  std::_Exit(0);
}
