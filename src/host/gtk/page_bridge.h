#pragma once

// The page's side of the desktop host: the scheme the page is served from and the
// script message handler its calls arrive through.

#include <webkit2/webkit2.h>

namespace velkin::gtk {

#ifdef VELKIN_DEV_PAGE
// The development server; a release build has no trace of it.
inline constexpr const char* kDevOrigin = "http://localhost:1420";
#endif
// The name the page posts its calls to.
inline constexpr const char* kPageHandlerName = "velkin";

void on_scheme_request(WebKitURISchemeRequest* request, gpointer);
// data: the WindowRef of the window whose view sent the message.
gboolean on_page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data);

}  // namespace velkin::gtk
