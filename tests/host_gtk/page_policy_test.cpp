// The page in the real window runs only its own files: its content security policy refuses a
// script of another origin and one put inline into it, while the page and its bridge work.

#include <gtest/gtest.h>

#include "host_gtk/desktop.h"

using namespace velkin;
using namespace velkin::gtk_test;

namespace {

class PagePolicy : public DesktopSuite<PagePolicy> {};

TEST_F(PagePolicy, RefusesScriptsOfOtherOriginsAndInlineOnes) {
  WebKitWebView* view = d().view("main");
  Json policy = run_js(view,
                       "const m = document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]');"
                       "return m && m.content;");
  ASSERT_TRUE(policy.is_string()) << "the page carries no policy";
  for (const char* directive : {"default-src 'none'", "script-src 'self'", "style-src 'self'", "font-src 'self'",
                                "connect-src 'self'"}) {
    EXPECT_NE(policy.get<std::string>().find(directive), std::string::npos) << directive << " in " << policy;
  }
  Json r = run_js(view,
                  "const refused = [];"
                  "document.addEventListener('securitypolicyviolation', (e) => refused.push(e.violatedDirective));"
                  "const foreign = document.createElement('script');"
                  "foreign.src = 'https://scripts.example.com/payload.js';"
                  "const settled = new Promise((ok) => { foreign.onload = () => ok('loaded'); foreign.onerror = () => "
                  "ok('refused'); });"
                  "document.head.append(foreign);"
                  "const inline = document.createElement('script');"
                  "inline.textContent = 'window.__inlineRan = true;';"
                  "document.head.append(inline);"
                  "const foreignSettled = await settled;"
                  "for (let i = 0; i < 100 && refused.length < 2; i++) await new Promise((ok) => setTimeout(ok, 20));"
                  "return [foreignSettled, window.__inlineRan === true, refused.filter((d) => d.startsWith('script-src')).length];");
  EXPECT_EQ(r, Json::parse(R"(["refused", false, 2])")) << r;
  // The page still talks to the core.
  EXPECT_EQ(page_call(view, {{"invoke", "settings_get"}})["ok"], true);
}

}  // namespace
