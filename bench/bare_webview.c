/* The reference for bench/desktop.sh: a bare GTK + WebKitGTK window with a line of
 * static text, nothing else. With --two it opens a second, small window as a related
 * view (one web process), as the program does with its focus bar; with --tick each page
 * changes a text once a second; with --cpu the views are painted on the CPU (hardware
 * acceleration never), as the program's are. Like the program,
 * the page reports its first frame: a message after the first requestAnimationFrame,
 * printed as "drawn <label> <unix microseconds>" on standard error.
 *
 * Built by bench/desktop.sh with the system compiler; not part of the program. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char* kPage =
    "<!doctype html><html><body><p>Static text.</p><script>"
    "requestAnimationFrame(()=>setTimeout(()=>webkit.messageHandlers.drawn.postMessage(''),0));"
    "</script></body></html>";
/* With --tick: a text changed once a second by the page itself, the least a running
 * session's clock asks of each window. Set as a new text node, as the program's clock
 * does: changing the shown node's value keeps the engine's frame clock running after
 * each change. */
static const char* kTickPage =
    "<!doctype html><html><body><p>Static text <span id=t>0</span>.</p><script>"
    "requestAnimationFrame(()=>setTimeout(()=>webkit.messageHandlers.drawn.postMessage(''),0));"
    "let n=0;setInterval(()=>{document.getElementById('t').textContent=String(++n);},1000);"
    "</script></body></html>";
static const char* page = NULL;
static int on_cpu = 0;

static void on_drawn(WebKitUserContentManager* ucm, WebKitJavascriptResult* r, gpointer label) {
  (void)ucm;
  (void)r;
  fprintf(stderr, "drawn %s %lld\n", (const char*)label, (long long)g_get_real_time());
}

static WebKitWebView* open_window(const char* label, int w, int h, WebKitWebView* related) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), label);
  gtk_window_set_default_size(GTK_WINDOW(window), w, h);
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  g_signal_connect(ucm, "script-message-received::drawn", G_CALLBACK(on_drawn), (gpointer)label);
  webkit_user_content_manager_register_script_message_handler(ucm, "drawn");
  WebKitWebView* view =
      related ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", ucm, NULL))
              : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", ucm, NULL));
  if (on_cpu)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_html(view, page, "about:blank");
  gtk_widget_show_all(window);
  return view;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  int two = 0;
  page = kPage;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--two") == 0) two = 1;
    if (strcmp(argv[i], "--tick") == 0) page = kTickPage;
    if (strcmp(argv[i], "--cpu") == 0) on_cpu = 1;
  }
  /* Maximised, as the program's main window is. */
  WebKitWebView* first = open_window("bare", 800, 600, NULL);
  gtk_window_maximize(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(first))));
  if (two) open_window("bare-second", 320, 72, first);
  gtk_main();
  return 0;
}
