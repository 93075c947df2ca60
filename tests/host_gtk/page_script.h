#pragma once

// Driving the main loop and a page's script from outside the page: for the host's tests
// and the page's start bench (bench/page).

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "lib/json.h"

namespace velkin::gtk_test {

// Iterates the main loop until cond holds or the time is up.
bool pump_until(const std::function<bool()>& cond, int timeout_ms = 15000);
void pump_for(int ms);

// Runs an async function body in the page and answers its result as JSON; on a failure or
// after timeout_ms without an answer, null with the reason in *error.
Json page_script(WebKitWebView* view, const std::string& body, std::string* error, int timeout_ms = 15000);

}  // namespace velkin::gtk_test
