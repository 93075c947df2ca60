// The native file dialogs of the desktop host, shown on the main thread. Needs a display.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "host_gtk/gtk_host_suite.h"

using namespace velkin;
using namespace velkin::gtk;
using namespace velkin::gtk_test;
using velkin::testing::TempDir;

namespace {

// The GTK file chooser the native picker shows without a portal, once it is up.
GtkFileChooserDialog* shown_chooser() {
  // Stays null if the wait runs out, so callers assert the result before they use it.
  GtkFileChooserDialog* dialog = nullptr;
  EXPECT_TRUE(pump_until([&] {
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
      // A chooser that exists but is not visible does not count, so the wait goes on until one is
      // really on screen.
      if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
        dialog = GTK_FILE_CHOOSER_DIALOG(l->data);
    }
    // The list belongs to the caller but the windows in it do not, so only the list is freed.
    g_list_free(all);
    return dialog != nullptr;
  }));
  return dialog;
}

// Starts a page call without waiting for it; the answer's JSON text lands in *out.
void start_page_call(WebKitWebView* view, const Json& message, std::optional<Json>* out) {
  // Dumped twice: the inner call makes the message's JSON text, the outer one quotes that text as
  // a JavaScript string literal, so {"a":1} goes into the script as "{\"a\":1}".
  std::string body = "return await window.webkit.messageHandlers.velkin.postMessage(" + dump_json(Json(dump_json(message))) + ");";
  // Returns at once, unlike page_call, which would wait for an answer that comes only after the
  // test has responded to the dialog. The callback runs later from the main loop and writes
  // through out, so the caller's optional must outlive the call.
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* slot = static_cast<std::optional<Json>*>(data);
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
        // Stays a JSON null when the call fails or answers no string. The slot is filled even
        // then, so a waiting test goes on to its comparison instead of running into the timeout.
        Json parsed;
        if (v && jsc_value_is_string(v)) {
          char* text = jsc_value_to_string(v);
          // Exceptions are off: bad text gives a discarded value, and nothing is thrown through
          // the C code that calls this lambda.
          parsed = Json::parse(text ? text : "", nullptr, false);
          g_free(text);
        }
        if (v) g_object_unref(v);
        *slot = parsed;
      },
      out);
}

}  // namespace

TEST_F(GtkHostTest, SaveDialogRunsOnTheMainThreadWhileTheWorkerWaits) {
  TempDir out;
  SaveDialogRequest request{"main", "JSON", {"json"}, "velkin-export.json"};
  std::optional<std::string> answer;
  // Read by the main thread while the worker runs, hence atomic. It is set after answer, so once
  // it reads true the answer has been written.
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    answer = d().host().save_dialog(request);
    returned = true;
  });
  // Without a portal the native dialog is GTK's own file chooser, a window of this process.
  GtkFileChooserDialog* dialog = shown_chooser();
  ASSERT_TRUE(dialog);
  // The dialog is up and the call has not come back: the worker is held until the user decides.
  EXPECT_FALSE(returned);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  char* name = gtk_file_chooser_get_current_name(chooser);
  EXPECT_STREQ(name, "velkin-export.json");
  g_free(name);
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), d().host().app_window("main")->gtk_window());
  // The list is the caller's to free, the filters in it stay the chooser's; the name above is a
  // copy and is freed whole.
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  ASSERT_EQ(g_slist_length(filters), 1u);
  EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "JSON");
  g_slist_free(filters);

  auto target = (out.path() / "mine.json").string();
  gtk_file_chooser_set_current_folder(chooser, out.path().c_str());
  gtk_file_chooser_set_current_name(chooser, "mine.json");
  // The chooser loads the folder before it accepts a name in it.
  pump_for(500);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  // Pumped before the join, because a join blocks this thread and with it the main loop the dialog
  // runs on.
  EXPECT_TRUE(pump_until([&] { return returned.load(); }));
  worker.join();
  EXPECT_EQ(answer, target);

  // Cancelled: nothing.
  std::thread cancel([&] { answer = d().host().save_dialog(request); });
  // At this point answer still holds the path from the first round, so finding it empty at the end
  // shows that the cancelled call replaced it.
  dialog = shown_chooser();
  ASSERT_TRUE(dialog);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  pump_until([&] { return !answer.has_value(); }, 2000);
  cancel.join();
  EXPECT_FALSE(answer.has_value());
}

TEST_F(GtkHostTest, ThePickerChoosesFoldersOrFilesForTheMainWindowOnly) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "alpha");
  std::filesystem::create_directories(dir.path() / "beta");
  // No worker thread here: the page's call is asynchronous, and its callback fills this while the
  // test pumps the main loop.
  std::optional<Json> answer;
  start_page_call(d().view("main"), {{"shell", "dialog_open"}, {"args", {{"directory", true}, {"multiple", true}, {"filters", Json::array()}}}},
                  &answer);
  GtkFileChooserDialog* dialog = shown_chooser();
  ASSERT_NE(dialog, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), d().host().app_window("main")->gtk_window());
  gtk_file_chooser_set_current_folder(chooser, dir.path().c_str());
  pump_for(500);
  // Only beta is selected, though several are allowed and alpha lies beside it, so the answer must
  // be a list of one. The folder was given time to load first, and the selection gets its own
  // pause before the response.
  gtk_file_chooser_select_filename(chooser, (dir.path() / "beta").c_str());
  pump_for(300);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(pump_until([&] { return answer.has_value(); }));
  // The answer is a list of paths, also for one.
  EXPECT_EQ(*answer, Json({{"ok", true}, {"value", {(dir.path() / "beta").string()}}}));

  // One file, with the page's filter and title; cancelled answers null.
  answer.reset();
  // The answer was emptied first, or the wait below would end at once on the old one. directory
  // and multiple are left out, so the open action and single selection checked below are the
  // defaults.
  start_page_call(d().view("main"),
                  {{"shell", "dialog_open"},
                   {"args", {{"filters", {{{"name", "Programs"}, {"extensions", {"exe"}}}}}, {"title", "Choose an app"}}}},
                  &answer);
  dialog = shown_chooser();
  ASSERT_NE(dialog, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Choose an app");
  chooser = GTK_FILE_CHOOSER(dialog);
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
  EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
  GSList* filters = gtk_file_chooser_list_filters(chooser);
  ASSERT_EQ(g_slist_length(filters), 1u);
  EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "Programs");
  g_slist_free(filters);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(pump_until([&] { return answer.has_value(); }));
  // Cancelling is a successful call with a null value, which the page can tell from a refusal,
  // where ok is false.
  EXPECT_EQ(*answer, Json({{"ok", true}, {"value", nullptr}}));

  // An empty object is a valid request, so the window alone is the reason for this refusal. It
  // comes without a dialog to respond to, which is why the waiting page_call can be used.
  Json refused = page_call(d().view("focusbar"), {{"shell", "dialog_open"}, {"args", Json::object()}});
  EXPECT_EQ(refused, Json({{"ok", false}, {"error", "dialog_open not allowed on window focusbar"}}));
  // Here the window is allowed and the arguments are not: "*" is a pattern, not a plain ending.
  Json bad = page_call(d().view("main"), {{"shell", "dialog_open"}, {"args", {{"filters", {{{"name", "x"}, {"extensions", {"*"}}}}}}}});
  EXPECT_EQ(bad["ok"], false);
}
