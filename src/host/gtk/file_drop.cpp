/*
 * Turns GTK's drag signals on a web view into JSON payloads handed to one callback. Motion emits
 * "enter" once and then "over"; a drop first requests the URI list, and its arrival emits "drop"
 * with the local paths and ends the drag. The four handlers share one DropWatch, which the view
 * owns. Drags without a URI list are left to the view.
 */
#include "host/gtk/file_drop.h"

#include "window_detect/file_uri.h"

namespace velkin::gtk {

std::vector<std::string> dropped_paths(const std::vector<std::string>& uris) {
  std::vector<std::string> out;
  for (const auto& uri : uris) {
    if (auto path = file_uri_to_path(uri, PathStyle::Posix)) out.push_back(std::move(*path));
  }
  return out;
}

Json file_drop_payload(std::string_view type, const std::vector<std::string>& paths,
                       std::optional<std::pair<double, double>> position) {
  Json p = Json::object();
  p["type"] = std::string(type);
  p["paths"] = paths;
  if (position) {
    p["position"] = Json{{"x", position->first}, {"y", position->second}};
  } else {
    p["position"] = nullptr;
  }
  return p;
}

namespace {

struct DropWatch {
  std::function<void(const Json&)> emit;
  bool inside = false;    // a file drag is over the view
  bool dropping = false;  // its data was asked for
  std::pair<double, double> at{0, 0};
};

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool carries_files(GdkDragContext* context) {
  for (GList* l = gdk_drag_context_list_targets(context); l; l = l->next) {
    if (GDK_POINTER_TO_ATOM(l->data) == uri_list()) return true;
  }
  return false;
}

// Event coordinates are in logical pixels: at scale factor 2, (100, 40) becomes (200, 80).
std::pair<double, double> physical(GtkWidget* widget, gint x, gint y) {
  double scale = std::max(1, gtk_widget_get_scale_factor(widget));
  return {x * scale, y * scale};
}

// The first motion emits both "enter" and "over". Returning TRUE ends the emission, so the view's
// own motion handling does not run.
gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* w = static_cast<DropWatch*>(data);
  if (!carries_files(context)) return FALSE;  // the page's own drags stay the view's
  w->at = physical(widget, x, y);
  if (!w->inside) {
    w->inside = true;
    w->emit(file_drop_payload("enter", {}, w->at));
  }
  w->emit(file_drop_payload("over", {}, w->at));
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
  auto* w = static_cast<DropWatch*>(data);
  if (!carries_files(context)) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // The page therefore sees "leave" before "drop"; the drop still goes through, since it depends
  // on dropping and not on inside.
  if (!w->inside) return;
  // GTK also sends this just before a drop.
  w->inside = false;
  w->emit(file_drop_payload("leave", {}, std::nullopt));
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* w = static_cast<DropWatch*>(data);
  if (!carries_files(context)) return FALSE;
  w->at = physical(widget, x, y);
  // Set before the request, because on_data ignores data that arrives without it.
  w->dropping = true;
  gtk_drag_get_data(widget, context, uri_list(), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
  auto* w = static_cast<DropWatch*>(data);
  if (!w->dropping) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  w->dropping = false;
  w->inside = false;
  std::vector<std::string> uris;
  // Null when the selection holds no URIs; "drop" is then still emitted, with empty paths.
  if (gchar** list = gtk_selection_data_get_uris(selection)) {
    for (gchar** u = list; *u; ++u) uris.emplace_back(*u);
    g_strfreev(list);
  }
  auto paths = dropped_paths(uris);
  w->emit(file_drop_payload("drop", paths, w->at));
  // Every accepted drop must be finished. It counts as successful only with at least one local
  // path, and FALSE keeps the source from deleting its data.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
}

}  // namespace

void watch_file_drops(WebKitWebView* view, std::function<void(const Json& payload)> emit) {
  auto* w = new DropWatch{std::move(emit)};
  // Call once per view: setting this key again frees the earlier DropWatch while its handlers
  // still point to it.
  g_object_set_data_full(G_OBJECT(view), "velkin-file-drops", w, [](gpointer p) { delete static_cast<DropWatch*>(p); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), w);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), w);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), w);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), w);
}

}  // namespace velkin::gtk
