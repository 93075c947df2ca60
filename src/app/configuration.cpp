/*
 * Fills one configuration value in a single pass: the program's identity, its two windows, the
 * icon bytes and the updater settings. Both windows load the same page, and the bar's address adds
 * a query that tells the two apart.
 */
#include "app/configuration.h"

#include "app/embedded_icon.h"

#ifndef VELKIN_UPDATE_ENDPOINT
#define VELKIN_UPDATE_ENDPOINT ""
#endif
#ifndef VELKIN_UPDATE_PUBKEY
#define VELKIN_UPDATE_PUBKEY ""
#endif

namespace velkin {

AppContext build_app_context() {
  AppContext ctx;
  ctx.product_name = "Velkin";
  ctx.version = "0.2.0";
  // Start-up passes this to the host to find the data folder, so a changed identifier leads to
  // another folder and another database.
  ctx.identifier = "com.velkin.desktop";
  ctx.description = "Velkin: start work, resume where you left off";

  WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "Velkin";
  main.width = 800;
  main.height = 600;
  main.maximized = true;
  main.visible = true;
  main.drag_drop = true;

  WindowConfig bar;
  bar.label = "focusbar";
  bar.url = "index.html?window=focusbar";
  bar.title = "Velkin Focus";
  bar.width = 320;
  bar.height = 72;
  bar.maximized = false;
  bar.visible = false;
  bar.resizable = false;
  bar.decorations = false;
  bar.always_on_top = true;
  bar.skip_taskbar = true;
  bar.drag_drop = false;

  ctx.windows = {main, bar};
  ctx.default_window_icon.png.assign(embedded_icon_png(), embedded_icon_png() + embedded_icon_png_size());

  std::string endpoint = VELKIN_UPDATE_ENDPOINT;
  // An empty endpoint adds no entry, so no blank address enters the list.
  if (!endpoint.empty()) ctx.updater.endpoints.push_back(endpoint);
  ctx.updater.pubkey = VELKIN_UPDATE_PUBKEY;
  return ctx;
}

}  // namespace velkin
