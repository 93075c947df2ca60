// The page's tooltips in the real window, with the real pointer: a card's title shows its
// tooltip on hover, and the click that opens the task editor does not leave it drawn over
// the editor. Runs under Xvfb with openbox.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

#include "host_gtk/desktop.h"
#include "host_gtk/x_input.h"

using namespace velkin;
using namespace velkin::gtk;
using namespace velkin::gtk_test;

namespace {

constexpr const char* kTitle = "Renew the passport before the trip";

// The text of the tooltip GTK shows now, or "" when none is mapped.
std::string shown_tooltip() {
  std::string text;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    auto* window = GTK_WINDOW(w->data);
    if (gtk_window_get_type_hint(window) != GDK_WINDOW_TYPE_HINT_TOOLTIP ||
        !gtk_widget_get_mapped(GTK_WIDGET(window))) {
      continue;
    }
    std::function<void(GtkWidget*)> find = [&](GtkWidget* widget) {
      if (GTK_IS_LABEL(widget) && gtk_widget_get_visible(widget)) text += gtk_label_get_text(GTK_LABEL(widget));
      if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c; c = c->next) find(GTK_WIDGET(c->data));
        g_list_free(children);
      }
    };
    find(GTK_WIDGET(window));
  }
  g_list_free(windows);
  return text;
}

class PageTooltip : public DesktopSuite<PageTooltip> {
 protected:

  WebKitWebView* view() { return d().view("main"); }

  // A point of the page (CSS pixels) on the X screen.
  std::pair<int, int> on_screen(double x, double y) {
    GtkWidget* widget = GTK_WIDGET(view());
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int wx = 0;
    int wy = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &wx, &wy);
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    int s = gtk_widget_get_scale_factor(widget);
    return {(ox + wx + static_cast<int>(x)) * s, (oy + wy + static_cast<int>(y)) * s};
  }
};

TEST_F(PageTooltip, TheClickThatOpensTheEditorLeavesNoCardTooltipOverIt) {
  Json today = run_js(view(),
                      "const d = new Date(); d.setMinutes(d.getMinutes() - d.getTimezoneOffset());"
                      "return d.toISOString().slice(0, 10);");
  Json made = page_call(
      view(), {{"invoke", "task_create"}, {"args", {{"input", {{"title", kTitle}, {"scheduled_date", today}}}}}});
  ASSERT_EQ(made["ok"], true) << made.dump();
  // The page reads its week afresh.
  bool loaded = false;
  gulong watch =
      g_signal_connect(view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer p) {
                         if (e == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(p) = true;
                       }),
                       &loaded);
  webkit_web_view_reload(view());
  ASSERT_TRUE(pump_until([&] { return loaded; })) << "the page did not load again";
  g_signal_handler_disconnect(view(), watch);
  GtkWindow* main = d().host().app_window("main")->gtk_window();
  gtk_window_present(main);
  ASSERT_TRUE(pump_until([&] { return gdk_window_is_viewable(gtk_widget_get_window(GTK_WIDGET(main))); }));

  const std::string title =
      "const t = [...document.querySelectorAll('.board-day .task-title')].find((e) => e.textContent === " +
      dump_json(Json(kTitle)) + ");";
  // Whether the page has seen the pointer on the title: GTK merges the motions that reach
  // it in one frame, and a busy machine can hand it the move off the title together with
  // the move back, so the page never sees the pointer leave.
  auto hovered = [&] { return run_js(view(), title + "return t !== undefined && t.matches(':hover');"); };
  // A point of the card's title, once the board shows it where it stays.
  const std::string where = title +
      "if (!t) return null;"
      "const at = () => { const r = t.getBoundingClientRect(); return [r.x + Math.min(40, r.width / 2), r.y + r.height "
      "/ 2]; };"
      "const a = at(); await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); const b = at();"
      "return a[0] === b[0] && a[1] === b[1] ? b : null;";
  Json at;
  ASSERT_TRUE(pump_until([&] {
    at = run_js(view(), where);
    return at.is_array();
  })) << "the card is not on the board";
  auto [x, y] = on_screen(at[0].get<double>(), at[1].get<double>());

  // Resting on the title shows its tooltip.
  fake_pointer_move(x - 6, y - 4);
  pump_for(50);
  fake_pointer_move(x, y);
  ASSERT_TRUE(pump_until([] { return shown_tooltip() == kTitle; }, 10000)) << "shown: \"" << shown_tooltip() << "\"";

  // A hand's click: the pointer moves a pixel while the button is down, and the editor
  // opens under the still pointer.
  fake_primary_button(true);
  pump_for(50);
  fake_pointer_move(x + 1, y);
  pump_for(50);
  fake_primary_button(false);
  ASSERT_TRUE(pump_until([&] {
    return run_js(view(),
                  "const t = document.querySelector('[role=dialog] input');"
                  "return t !== null && t.value === " +
                      dump_json(Json(kTitle)) + ";") == true;
  })) << "the editor did not open";
  // GTK shows a tooltip at most half a second after the motion that asks for it.
  EXPECT_FALSE(pump_until([] { return !shown_tooltip().empty(); }, 1500))
      << "drawn over the editor: \"" << shown_tooltip() << "\"";

  // Tooltips still work: with the editor closed, back on the title, its tooltip shows.
  run_js(view(),
         "[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Cancel').click();");
  ASSERT_TRUE(pump_until([&] {
    return run_js(view(), "return document.querySelector('[role=dialog]') === null;") == true;
  })) << "the editor did not close";
  fake_pointer_move(x, y - 120);
  ASSERT_TRUE(pump_until([&] { return hovered() == false; })) << "the pointer did not leave the title";
  ASSERT_TRUE(pump_until([] { return shown_tooltip().empty(); }));
  ASSERT_TRUE(pump_until([&] {
    at = run_js(view(), where);
    return at.is_array();
  })) << "the card left the board";
  std::tie(x, y) = on_screen(at[0].get<double>(), at[1].get<double>());
  fake_pointer_move(x - 6, y - 4);
  ASSERT_TRUE(pump_until([&] { return hovered() == true; })) << "the pointer did not reach the title";
  fake_pointer_move(x, y);
  EXPECT_TRUE(pump_until([] { return shown_tooltip() == kTitle; }, 10000)) << "shown: \"" << shown_tooltip() << "\"";
}

}  // namespace

namespace {

// A tooltip drawn over the page is no part of it: a click where it is drawn reaches the page,
// and a dialog that opens without the pointer moving puts it away.
class TooltipOverThePage : public PageTooltip {
 protected:
  // The screen point at the centre of the element the selector finds, once it is laid out.
  std::pair<int, int> centre_of(const std::string& selector) {
    Json at;
    EXPECT_TRUE(pump_until([&] {
      at = run_js(view(), "const e = document.querySelector(" + dump_json(Json(selector)) +
                              "); if (!e) return null; const r = e.getBoundingClientRect();"
                              "return r.width > 0 ? [r.x + r.width / 2, r.y + r.height / 2] : null;");
      return at.is_array();
    })) << selector << " is not on the page";
    if (!at.is_array()) return {0, 0};
    return on_screen(at[0].get<double>(), at[1].get<double>());
  }

  // Rests the pointer on the element until GTK shows its tooltip.
  void rest_on(const std::string& selector, const std::string& tooltip) {
    auto [x, y] = centre_of(selector);
    fake_pointer_move(x - 6, y - 3);
    ASSERT_TRUE(pump_until([&] {
      return run_js(view(), "return document.querySelector(" + dump_json(Json(selector)) + ").matches(':hover');") ==
             true;
    })) << "the pointer did not reach " << selector;
    // GTK asks for the tooltip at a motion, and the engine may answer the title it had before:
    // a hand that rests and moves a pixel gets it asked again.
    bool shown = false;
    for (int i = 0; i < 5 && !shown; ++i) {
      fake_pointer_move(x + i % 2, y);
      shown = pump_until([&] { return shown_tooltip() == tooltip; }, 3000);
    }
    ASSERT_TRUE(shown) << "shown: \"" << shown_tooltip() << "\"";
  }

  void SetUp() override {
    PageTooltip::SetUp();
    if (IsSkipped()) return;
    GtkWindow* main = d().host().app_window("main")->gtk_window();
    gtk_window_present(main);
    ASSERT_TRUE(pump_until([&] { return gdk_window_is_viewable(gtk_widget_get_window(GTK_WIDGET(main))); }));
    run_js(view(), "document.querySelector('.nav-item[aria-label=\"Home\"]').click();");
  }
};

// The tooltip of the sidebar's "Completed" shows below the pointer, over "Stats".
TEST_F(TooltipOverThePage, AClickWhereATooltipIsDrawnReachesThePage) {
  rest_on(".nav-item[aria-label=\"Completed\"]", "Completed");
  auto [sx, sy] = centre_of(".nav-item[aria-label=\"Stats\"]");
  // The point of "Stats" the tooltip covers: the click must land on the tooltip to show anything.
  GdkRectangle tip{};
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    auto* window = GTK_WINDOW(w->data);
    if (gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_TOOLTIP && gtk_widget_get_mapped(GTK_WIDGET(window))) {
      gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(window)), &tip);
    }
  }
  g_list_free(windows);
  int s = gtk_widget_get_scale_factor(GTK_WIDGET(view()));
  ASSERT_TRUE(tip.y * s <= sy && sy < (tip.y + tip.height) * s)
      << "the tooltip (" << tip.y << ".." << tip.y + tip.height << ") does not cover \"Stats\" at " << sy;
  int x = std::clamp(sx, tip.x * s + 2, (tip.x + tip.width) * s - 3);
  // A quick hand: the X server has the press before GTK has seen the pointer leave the page
  // and put the tooltip away.
  fake_pointer_move(x, sy);
  fake_primary_button(true);
  fake_primary_button(false);
  EXPECT_TRUE(pump_until([&] { return run_js(view(), "return document.querySelector('.stats-view') !== null;") == true; },
                         5000))
      << "the click on \"Stats\" did not open Stats";
}

// A dialog the keyboard opens leaves the pointer where it was, over the element whose tooltip shows.
TEST_F(TooltipOverThePage, ADialogThatOpensPutsTheTooltipAway) {
  run_js(view(), "document.querySelector('.nav-item[aria-label=\"New project\"]').focus();");
  rest_on(".nav-item[aria-label=\"Completed\"]", "Completed");
  fake_return_key();
  ASSERT_TRUE(pump_until([&] { return run_js(view(), "return document.querySelector('[role=dialog]') !== null;") == true; }))
      << "the dialog did not open";
  EXPECT_FALSE(pump_until([] { return !shown_tooltip().empty(); }, 1500))
      << "drawn over the dialog: \"" << shown_tooltip() << "\"";
  run_js(view(),
         "[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === 'Cancel').click();");
  ASSERT_TRUE(pump_until([&] { return run_js(view(), "return document.querySelector('[role=dialog]') === null;") == true; }));
}

}  // namespace
