/*
 * Runs the default main context by hand, so that a caller can wait for a page's answer on the
 * thread that delivers it. page_script starts a script, then pumps until its callback marks the
 * shared slot done or the time is up. Other pending events are dispatched during such a wait, so
 * their handlers can run inside it.
 */
#include "host_gtk/page_script.h"

#include <chrono>
#include <memory>
#include <thread>

namespace velkin::gtk_test {

bool pump_until(const std::function<bool()>& cond, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Sleeps only when nothing was ready, so a backlog of events drains without pauses.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void pump_for(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The spare second lets the condition end the wait: for 50 ms the limit is 1050.
  pump_until([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

Json page_script(WebKitWebView* view, const std::string& body, std::string* error, int timeout_ms) {
  struct Slot {
    bool done = false;
    Json value;
    std::string error;
  };
  // Shared with the callback, which may come after a timeout.
  auto* slot = new std::shared_ptr<Slot>(std::make_shared<Slot>());
  // Keeps the slot alive here, since the callback deletes its own holder.
  std::shared_ptr<Slot> mine = *slot;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* held = static_cast<std::shared_ptr<Slot>*>(data);
        Slot& s = **held;
        GError* e = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &e);
        if (!v) {
          s.error = e ? e->message : "failed";
          if (e) g_error_free(e);
        } else {
          char* text = jsc_value_to_json(v, 0);
          s.value = text ? Json::parse(text, nullptr, false) : Json();
          g_free(text);
          g_object_unref(v);
        }
        s.done = true;
        delete held;
      },
      slot);
  if (!pump_until([&] { return mine->done; }, timeout_ms)) {
    if (error) *error = "script did not finish";
    return Json();
  }
  if (!mine->error.empty()) {
    if (error) *error = mine->error;
    return Json();
  }
  // An empty error tells a script that returned null from one that failed.
  if (error) error->clear();
  return mine->value;
}

}  // namespace velkin::gtk_test
