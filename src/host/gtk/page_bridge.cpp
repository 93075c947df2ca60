#include "host/gtk/page_bridge.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "commands/dispatch.h"
#include "commands/page_message.h"
#include "host/gtk/gtk_host.h"
#include "host/gtk/main_loop.h"
#include "host/gtk/page_assets.h"

namespace velkin::gtk {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// One pending answer to a page's call: WebKit's reply object and the message's own
// JS context. Answered exactly once on the main thread; dropped unanswered, it
// answers with a refusal so the page's promise settles.
struct PageReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bool answered = false;

  static void answer_now(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, const Json& value) {
    answer_text_now(reply, context, ok, dump_json(value));
  }

  static void answer_text_now(WebKitScriptMessageReply* reply, JSCContext* context, bool ok,
                              std::string_view value_text) {
    // Sent as JSON text: a structured value crossing to the web process loses the
    // order of object members, and the page reads the text itself.
    auto* text = new std::string(page_reply_text(ok, value_text));
    // From the bytes and their length, the same string several times faster than from a C
    // string: the completed list of a busy month runs to tens of MB, all on this thread.
    GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, text);
    JSCValue* v = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
  }

  void answer(bool ok, const Json& value) {
    if (answered) return;
    answered = true;
    answer_now(reply, context, ok, value);
  }

  void answer_text(bool ok, std::string_view value_text) {
    if (answered) return;
    answered = true;
    answer_text_now(reply, context, ok, value_text);
  }

  ~PageReply() {
    WebKitScriptMessageReply* r = reply;
    JSCContext* c = context;
    bool done = answered;
    auto finish = [r, c, done] {
      if (!done) answer_now(r, c, false, Json("the call ended without an answer"));
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    };
    // WebKit objects are released on the main thread only.
    auto* fn = new std::function<void()>(finish);
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, fn, free_posted);
  }
};

}  // namespace

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  PageResponse r = respond_to_page_request(method ? method : "GET", uri ? uri : "");
  if (r.status == 500) {
    // A stored stream that does not decode: the request fails as an I/O error.
    std::string text(r.body.begin(), r.body.end());
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, text.c_str());
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  auto* body = new std::vector<uint8_t>(std::move(r.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), r.status == 200 ? "OK" : nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* ref = static_cast<WindowRef*>(data);
  auto w = ref->host->app_window(ref->label);
  auto pending = std::make_shared<PageReply>();
  pending->reply = webkit_script_message_reply_ref(reply);
  pending->context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  std::string message;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    message = text ? text : "";
    g_free(text);
  }
  const char* uri = w && w->web_view() ? webkit_web_view_get_uri(w->web_view()) : nullptr;
  ref->host->handle_page_message(
      ref->label, uri ? uri : "", message, [pending](bool ok, Json v) { pending->answer(ok, v); },
      [pending](bool ok, std::string text) { pending->answer_text(ok, text); });
  return TRUE;
}

struct ShellCommand {
  const char* name;
  std::vector<std::string> windows;
};

// The shell's own services the pages may call, and from which windows.
const std::vector<ShellCommand>& shell_commands() {
  static const std::vector<ShellCommand> kCommands = {
      {"start_dragging", {"focusbar"}},
      {"dialog_open", {"main"}},
  };
  return kCommands;
}

namespace {

// Answers written as text from this many bytes on wait for the calls queued behind them.
constexpr size_t kLongAnswer = size_t{1} << 20;

// A long answer goes to the page once the calls that came meanwhile have run (the engine
// hands them over at a higher priority): making it a page value takes the main thread for
// tens of ms, and the short answers behind it (the session's state, the daily review) need
// not wait for that. Each call is still answered once; only the order of answers changes.
std::function<void(bool, std::string)> long_answers_last(std::function<void(bool, std::string)> reply_text) {
  return [reply_text = std::move(reply_text)](bool ok, std::string text) {
    if (text.size() < kLongAnswer) {
      reply_text(ok, std::move(text));
      return;
    }
    post_to_main_loop([reply_text, ok, text = std::move(text)]() mutable { reply_text(ok, std::move(text)); },
                      G_PRIORITY_DEFAULT_IDLE);
  };
}

}  // namespace

bool GtkHost::trusted_page(const std::string& uri) const {
  if (starts_with(uri, std::string(kPageOrigin) + "/")) return true;
#ifdef VELKIN_DEV_PAGE
  return options_.dev_page && starts_with(uri, std::string(kDevOrigin) + "/");
#else
  return false;
#endif
}

void GtkHost::handle_page_message(const std::string& label, const std::string& page_uri, const std::string& message,
                                  std::function<void(bool ok, Json value)> reply,
                                  std::function<void(bool ok, std::string text)> reply_text) {
  if (!trusted_page(page_uri)) {
    reply(false, Json("calls are accepted only from the program's own page"));
    return;
  }
  if (reply_text) reply_text = long_answers_last(std::move(reply_text));
  if (auto calls = read_page_batch(message)) {
    auto answer = std::make_shared<std::function<void(std::string)>>(
        [reply = std::move(reply), reply_text = std::move(reply_text)](std::string list) {
          if (reply_text) reply_text(true, std::move(list));
          else reply(true, parse_json(list, nullptr).value_or(Json()));
        });
    auto replies = page_batch_replies(calls->size(), [this, answer](std::string list) {
      if (on_main_thread()) {
        (*answer)(std::move(list));
        return;
      }
      post_main([answer, list = std::move(list)]() mutable { (*answer)(std::move(list)); });
    });
    for (size_t i = 0; i < calls->size(); ++i) {
      handle_one_message(label, std::string((*calls)[i]), std::move(replies[i].reply), std::move(replies[i].reply_text));
    }
    return;
  }
  handle_one_message(label, message, std::move(reply), std::move(reply_text));
}

void GtkHost::handle_one_message(const std::string& label, const std::string& message,
                                 std::function<void(bool ok, Json value)> reply,
                                 std::function<void(bool ok, std::string text)> reply_text) {
  std::string refusal;
  auto m = read_page_message(message, &refusal);
  if (!m) {
    reply(false, Json(refusal));
    return;
  }
  auto run = [this, label, m = std::move(*m), reply = std::move(reply), reply_text = std::move(reply_text)]() mutable {
    if (m.kind == PageMessage::Kind::Invoke) {
      run_call(label, std::move(m), std::move(reply), std::move(reply_text));
      return;
    }
    run_shell_call(label, m.name, m.shell_args, std::move(reply));
  };
  if (!ready_) {
    held_calls_.push_back(std::move(run));
    return;
  }
  run();
}

void GtkHost::run_call(const std::string& label, PageMessage message, std::function<void(bool, Json)> reply,
                       std::function<void(bool, std::string)> reply_text) {
  Call call;
  call.name = std::move(message.name);
  call.window_label = label;
  // The arguments' own text: dispatch reads it as it reads every host's calls.
  call.args_json = std::move(message.args_json);
  // Answers may come from any thread; the page is answered on the main thread.
  auto on_main = [this](auto answer) {
    auto shared = std::make_shared<decltype(answer)>(std::move(answer));
    return [this, shared](bool ok, auto value) {
      if (on_main_thread()) {
        (*shared)(ok, std::move(value));
        return;
      }
      post_main([shared, ok, value = std::move(value)]() mutable { (*shared)(ok, std::move(value)); });
    };
  };
  call.reply = on_main(std::move(reply));
  if (reply_text) call.reply_text = on_main(std::move(reply_text));
  if (!dispatch_command(*this, call)) call.reply(false, Json(unknown_command_text(call.name)));
}

void GtkHost::run_shell_call(const std::string& label, const std::string& name, const Json& args,
                             std::function<void(bool, Json)> reply) {
  const ShellCommand* command = nullptr;
  for (const auto& c : shell_commands()) {
    if (name == c.name) command = &c;
  }
  if (!command) {
    reply(false, Json("shell command " + name + " not found"));
    return;
  }
  if (std::find(command->windows.begin(), command->windows.end(), label) == command->windows.end()) {
    reply(false, Json(name + " not allowed on window " + label));
    return;
  }
  if (name == "start_dragging") {
    auto w = app_window(label);
    if (!w || !w->gtk_window()) {
      reply(false, Json("window not found"));
      return;
    }
    w->begin_user_move();
    reply(true, nullptr);
  } else if (name == "dialog_open") {
    OpenDialogRequest request;
    if (auto refusal = read_open_dialog_request(args, request)) {
      reply(false, Json(*refusal));
      return;
    }
    show_open_dialog(label, request, std::move(reply));
  }
}

// ---- events to the pages ----

namespace {

// One function body for every event, the event's name and payload's JSON text passed as
// its arguments, never spliced into a script: a script of its own per event would be
// compiled and its code kept by the engine for each tick of the clock.
constexpr char kEventBody[] = "window.__velkinEvent&&window.__velkinEvent(e,p);";

GVariant* event_arguments(const std::string& event, const std::string& payload_json) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&b, "{sv}", "e", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&b, "{sv}", "p", g_variant_new_string(payload_json.c_str()));
  return g_variant_builder_end(&b);
}

}  // namespace

void GtkHost::evaluate_event(GtkAppWindow& w, const std::string& event, const std::string& payload_json) {
  WebKitWebView* view = w.web_view();
  if (!view) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !trusted_page(uri)) return;
  // Held by a reference of our own: the engine reads the arguments without taking the
  // floating one, which would otherwise be left behind once per event.
  GVariant* arguments = g_variant_ref_sink(event_arguments(event, payload_json));
  webkit_web_view_call_async_javascript_function(view, kEventBody, -1, arguments, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
  g_variant_unref(arguments);
}

Status GtkHost::emit(const std::string& event, const Json& payload) {
  if (!valid_event_name(event)) return AppError::internal("invalid event name");
  std::string text = dump_json(payload);
  // Straight from this thread to the web process, when its library took the socket.
  if (page_events_.send(0, event, text)) return {};
  auto deliver = [this, event, json = std::move(text)] {
    for (auto& w : app_windows()) evaluate_event(*w, event, json);
  };
  if (on_main_thread()) deliver();
  else post_main(deliver);
  return {};
}

Status GtkHost::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  if (!valid_event_name(event)) return AppError::internal("invalid event name");
  auto deliver = [this, label, event, json = dump_json(payload)] {
    auto w = app_window(label);
    if (!w || !w->web_view()) return;
    if (page_events_.send(webkit_web_view_get_page_id(w->web_view()), event, json)) return;
    evaluate_event(*w, event, json);
  };
  if (on_main_thread()) deliver();
  else post_main(deliver);
  return {};
}

}  // namespace velkin::gtk
