// The host's native dialogs: the save dialog of the core and the page's file and folder picker.

#include "host/gtk/dialogs.h"

#include <algorithm>

#include "host/gtk/gtk_host.h"

namespace velkin::gtk {

// ---- the dialogs on show ----

namespace {

// An entry exists from just before a dialog is shown until it is answered. Whoever removes it, the
// response handler or cancel_open_dialogs, gives the answer, so a caller is not answered twice.
struct OpenDialog {
  GtkNativeDialog* dialog;
  std::function<void()> cancel;  // answers the dialog's caller as cancelled
};

// Main thread only.
std::vector<OpenDialog>& open_dialogs() {
  static std::vector<OpenDialog> dialogs;
  return dialogs;
}

// Must run before the dialog is shown, because the response handler ignores a dialog that is not
// in the list.
void note_open(GtkNativeDialog* dialog, std::function<void()> cancel) {
  open_dialogs().push_back(OpenDialog{dialog, std::move(cancel)});
}

// False when the dialog was answered as cancelled already.
bool forget_open(GtkNativeDialog* dialog) {
  auto& open = open_dialogs();
  auto it = std::find_if(open.begin(), open.end(), [&](const OpenDialog& d) { return d.dialog == dialog; });
  if (it == open.end()) return false;
  open.erase(it);
  return true;
}

}  // namespace

void cancel_open_dialogs() {
  // The toolkit's questions first: each answer ends the main loop its question runs. Held
  // meanwhile, as an answer may destroy other windows of the list.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) g_object_ref(l->data);
  for (GList* l = toplevels; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    // File choosers are left out here, since the list below answers them. Hidden dialogs have no
    // question waiting.
    if (GTK_IS_DIALOG(w) && !GTK_IS_FILE_CHOOSER_DIALOG(w) && gtk_widget_get_visible(w)) {
      gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
    }
  }
  g_list_free_full(toplevels, g_object_unref);
  // The list is emptied before any dialog is hidden. Should hiding one trigger its response
  // handler, forget_open finds nothing and the handler returns, leaving the answer to d.cancel().
  auto open = std::move(open_dialogs());
  open_dialogs().clear();
  for (auto& d : open) {
    gtk_native_dialog_hide(d.dialog);
    d.cancel();
  }
}

// ---- the save dialog ----

namespace {

// Builds the dialog without showing it, for both the blocking and the posted path. The caller owns
// the returned reference and must release it.
GtkFileChooserNative* make_save_dialog(GtkHost& host, const SaveDialogRequest& request) {
  GtkWindow* parent = nullptr;
  // An unknown window label leaves the parent null, and the dialog then opens without one.
  if (auto w = host.app_window(request.parent)) parent = w->gtk_window();
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!request.default_name.empty()) gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
  if (!request.extensions.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    // An extension json gives the pattern *.json. The chooser takes over the filter, so it is not
    // released here.
    for (const auto& ext : request.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  return dialog;
}

// Every response but accept counts as no answer, including the one a hidden dialog ends with. The
// toolkit also returns null when the choice has no local path.
std::optional<std::string> chosen_path(GtkFileChooserNative* dialog, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  if (!name) return std::nullopt;
  std::string path = name;
  g_free(name);
  return path;
}

}  // namespace

void GtkHost::show_save_dialog(const SaveDialogRequest& request, std::shared_ptr<PendingDialog> pending) {
  {
    std::lock_guard lock(mutex_);
    // The request may have been posted before the shutdown and run after it. Finishing it at once
    // wakes the worker waiting in save_dialog, which would otherwise block for good.
    if (shut_down_) {
      pending->finish(std::nullopt);
      return;
    }
  }
  GtkFileChooserNative* dialog = make_save_dialog(*this, request);
  struct Waiting {
    std::shared_ptr<PendingDialog> pending;
  };
  // Lives on the heap because the function returns while the dialog is still open. The destroy
  // callback given with the signal deletes it once the handler is disconnected, at the latest when
  // the dialog goes away.
  auto* waiting = new Waiting{std::move(pending)};
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
        if (!forget_open(d)) return;
        auto* w = static_cast<Waiting*>(data);
        w->pending->finish(chosen_path(GTK_FILE_CHOOSER_NATIVE(d), response));
        // Drops the reference from make_save_dialog. A dialog answered through cancel_open_dialogs
        // does not get this far and stays alive.
        g_object_unref(d);
      }),
      waiting, [](gpointer data, GClosure*) { delete static_cast<Waiting*>(data); }, GConnectFlags(0));
  // The closure keeps its own share of the pending answer, so it does not depend on the lifetime
  // of waiting.
  note_open(GTK_NATIVE_DIALOG(dialog), [pending = waiting->pending] { pending->finish(std::nullopt); });
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Blocks until there is an answer and works from either kind of thread. On the main thread it runs
// a nested loop, since waiting there would stop the very loop that has to show the dialog.
std::optional<std::string> GtkHost::save_dialog(const SaveDialogRequest& request) {
  auto pending = std::make_shared<PendingDialog>();
  {
    std::lock_guard lock(mutex_);
    // The check and the registration share one lock, so a request is either refused or listed in
    // dialogs_, with no gap between the two.
    if (shut_down_) return std::nullopt;
    dialogs_.push_back(pending);
  }
  std::optional<std::string> answer;
  if (on_main_thread()) {
    GtkFileChooserNative* dialog = make_save_dialog(*this, request);
    // A cancel hides the dialog, which ends the run with no answer.
    note_open(GTK_NATIVE_DIALOG(dialog), [] {});
    gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog));
    (void)forget_open(GTK_NATIVE_DIALOG(dialog));
    // Must be read before the dialog is released, as the path comes from the chooser itself.
    answer = chosen_path(dialog, response);
    g_object_unref(dialog);
  } else {
    // The dialog lives on the main thread; this worker waits for its answer.
    post_main([this, request, pending] { show_save_dialog(request, pending); });
    // The mutex is not held here: show_save_dialog locks it on the main thread, so holding it
    // while waiting would deadlock.
    answer = pending->wait();
  }
  std::lock_guard lock(mutex_);
  std::erase(dialogs_, pending);
  return answer;
}

// ---- the file and folder picker ----

std::optional<std::string> read_open_dialog_request(const Json& args, OpenDialogRequest& r) {
  // Returns an error text, or nothing on success. Old values are cleared first, but a failure part
  // way leaves r partly filled, so callers should use it only on success.
  r = OpenDialogRequest{};
  if (!args.is_object()) return "invalid args for dialog_open: expected an object";
  // A missing key keeps the default and passes. A key that is present must be a boolean, so even
  // null is refused.
  auto flag = [&](const char* key, bool& out) -> bool {
    if (!args.contains(key)) return true;
    if (!args[key].is_boolean()) return false;
    out = args[key].get<bool>();
    return true;
  };
  if (!flag("directory", r.directory) || !flag("multiple", r.multiple)) {
    return "invalid args for dialog_open: directory and multiple are booleans";
  }
  if (args.contains("filters")) {
    const Json& filters = args["filters"];
    if (!filters.is_array()) return "invalid args for dialog_open: filters is a list";
    for (const auto& f : filters) {
      if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
          !f["extensions"].is_array()) {
        return "invalid args for dialog_open: a filter has a name and extensions";
      }
      OpenDialogFilter filter{f["name"].get<std::string>(), {}};
      for (const auto& e : f["extensions"]) {
        // Only plain endings: a pattern of the picker is built from each.
        if (!e.is_string() || e.get<std::string>().empty() ||
            e.get<std::string>().find_first_of("*?[]/\\") != std::string::npos) {
          return "invalid args for dialog_open: an extension is a plain file ending";
        }
        filter.extensions.push_back(e.get<std::string>());
      }
      r.filters.push_back(std::move(filter));
    }
  }
  if (args.contains("title")) {
    if (!args["title"].is_string()) return "invalid args for dialog_open: title is a text";
    r.title = args["title"].get<std::string>();
  }
  return std::nullopt;
}

// Returns at once; the reply comes later from the main loop. It receives an array of paths on
// accept, even for a single file, and null on cancel.
void GtkHost::show_open_dialog(const std::string& label, const OpenDialogRequest& request,
                               std::function<void(bool, Json)> reply) {
  GtkWindow* parent = nullptr;
  if (auto w = app_window(label)) parent = w->gtk_window();
  // Without a title of its own the window would be named after the program.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request.title.empty() ? nullptr : request.title.c_str(), parent, request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, request.multiple);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  for (const auto& f : request.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  auto* waiting = new std::function<void(bool, Json)>(std::move(reply));
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
        if (!forget_open(d)) return;
        auto& answer = *static_cast<std::function<void(bool, Json)>*>(data);
        Json paths = nullptr;
        if (response == GTK_RESPONSE_ACCEPT) {
          paths = Json::array();
          // The caller owns both the list and each name in it. The Json array copies the text, so
          // every name can be freed right after it is added.
          GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
          for (GSList* l = names; l; l = l->next) {
            paths.push_back(static_cast<const char*>(l->data));
            g_free(l->data);
          }
          g_slist_free(names);
        }
        answer(true, std::move(paths));
        g_object_unref(d);
      }),
      waiting, [](gpointer data, GClosure*) { delete static_cast<std::function<void(bool, Json)>*>(data); },
      GConnectFlags(0));
  // Cancelled, the picker answers null, as when the user cancels it.
  note_open(GTK_NATIVE_DIALOG(dialog), [waiting] { (*waiting)(true, nullptr); });
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}


}  // namespace velkin::gtk
