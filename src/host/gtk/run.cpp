#include "host/gtk/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "app/configuration.h"
#include "host/gtk/exit_signals.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/startup_env.h"
#include "items/item.h"
#include "platform/linux/linux_platform.h"
#include "shell/shell.h"

namespace velkin {

namespace {

constexpr size_t kContextStack = 8u * 1024u * 1024u;

struct ContextJob {
  std::optional<AppContext> context;
  std::string failure;
};

void* build_context_thread(void* p) {
  auto* job = static_cast<ContextJob*>(p);
  try {
    job->context = build_app_context();
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

// The configuration is built on a thread of its own with a deep stack, waited for at once.
int build_context(ContextJob& job) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "failed to start the thread that builds the application context: %s\n", std::strerror(rc));
    return 1;
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated application context panicked during creation: %s\n", job.failure.c_str());
    return 101;
  }
  return 0;
}

bool dev_page_wanted() {
#ifdef VELKIN_DEV_PAGE
  const char* v = std::getenv("VELKIN_DEV_SERVER");
  return v && std::strcmp(v, "1") == 0;
#else
  return false;
#endif
}

struct App {
  AppContext context;
  std::unique_ptr<AppRuntime> runtime;
  std::unique_ptr<gtk::GtkHost> host;
  std::unique_ptr<gtk::ExitSignals> exit_signals;
  gtk::StartupEnvironment* startup_env = nullptr;
  bool setup_failed = false;
};

void on_startup(GApplication* application, gpointer data) {
  auto* app = static_cast<App*>(data);
  // A GTK_THEME in the environment would pin the pages' colour scheme; ui.theme decides.
  g_unsetenv("GTK_THEME");
  // The program lives on after its windows hide; only the exit path ends it.
  g_application_hold(application);

  gtk::GtkHostOptions options;
  options.dev_page = dev_page_wanted();
  const char* drawn = std::getenv("VELKIN_REPORT_DRAWN");
  options.report_drawn = drawn && std::strcmp(drawn, "1") == 0;
  app->host = std::make_unique<gtk::GtkHost>(app->context, std::move(options));
  gtk::GtkHost& host = *app->host;
  host.set_window_event_handler([&host](const WindowEvent& e) { return on_window_event(host, e); });
  host.set_run_event_handler([app](RunEvent e) { app->runtime->on_run_event(*app->host, e); });
  host.set_quit_loop([application] { g_application_quit(application); });
  // Only the running instance: a later start hands over before it gets here.
  app->exit_signals = std::make_unique<gtk::ExitSignals>(host);

  host.create_windows();
  app->startup_env->restore();
  auto setup = app->runtime->setup_app(host);
  if (!setup) {
    std::fprintf(stderr, "%s\n", setup_failure_text(setup.error()).c_str());
    app->setup_failed = true;
    g_application_quit(application);
    return;
  }
  host.set_ready();
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto* app = static_cast<App*>(data);
  // A later start hands its command line here and ends with 0; what it asked is not looked at.
  if (g_application_command_line_get_is_remote(command_line) && app->host && !app->setup_failed) {
    on_second_instance(*app->host);
  }
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  gtk::set_engine_environment();
  // The platform services and the focus bar work on X11 windows (XWayland included).
  gdk_set_allowed_backends("x11");
  gtk::StartupEnvironment startup_env;
  // GTK would end the program itself with no more than "cannot open display".
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    std::string what = display && *display ? "cannot open DISPLAY \"" + std::string(display) + "\""
                                           : std::string("DISPLAY is not set");
    std::fprintf(stderr, "velkin: no X11 display: %s; Velkin needs an X11 session (XWayland works)\n", what.c_str());
    return 1;
  }

  ContextJob job;
  if (int rc = build_context(job); rc != 0) return rc;

  App app;
  app.startup_env = &startup_env;
  app.context = std::move(*job.context);
  PlatformServices platform = make_linux_platform();
  set_desktop_names(platform.names);  // item names take the desktop entries' names
  app.runtime = std::make_unique<AppRuntime>(app.context, AppOptions{std::move(platform), nullptr});

  GtkApplication* application = gtk_application_new(app.context.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(application, "startup", G_CALLBACK(on_startup), &app);
  g_signal_connect(application, "command-line", G_CALLBACK(on_command_line), &app);
  int status = g_application_run(G_APPLICATION(application), argc, argv);

  int code = status;
  if (app.host) {
    // This was the running instance: the loop has ended, so this is the exit.
    app.runtime->on_run_event(*app.host, RunEvent::Exit);
    app.exit_signals.reset();
    bool ended = app.host->shutdown() && app.runtime->workers_ended();
    code = app.setup_failed ? 1 : app.host->exit_code().value_or(status);
    if (!ended) {
      // A thread stuck past the exit's wait still uses what the teardown would free; the
      // database is closed already, so the process ends here.
      std::fprintf(stderr, "exit: a worker thread did not end in time; ending without it\n");
      std::fflush(nullptr);
      std::_Exit(code);
    }
  }
  app.runtime.reset();
  app.host.reset();
  g_object_unref(application);
  return code;
}

}  // namespace velkin
