/*
 * Supplies the browser side and the test data for the scripted desktop. shim_script returns the
 * script that carries the page's messages to the server over fetch and brings events back through
 * an EventSource. windows_from and solid_icon turn a test's JSON into the window list and icon
 * pixels that the fake platform hands out.
 */
#include "browser_server/scripted_desktop.h"

namespace velkin::test_server {

// postMessage notes the call names, queues the message with its promise's callbacks and starts
// next, which sends while fewer than 32 requests are open. Each finished request, answered or
// failed, lowers the count and calls next again, so the queue drains by itself. Names are noted
// when the page posts, so a call still waiting its turn is already in __velkinSent.
std::string shim_script() {
  return R"((function () {
  var params = new URLSearchParams(location.search);
  var label = params.get("window") || "main";
  window.__VELKIN__ = { label: label, platform: "linux", version: "0.2.0" };
  // The desktop bridge takes any number of messages at once; a browser refuses thousands
  // of requests in flight, so calls beyond a few dozen wait their turn here.
  var inFlight = 0, waiting = [];
  function next() {
    while (inFlight < 32 && waiting.length > 0) {
      var call = waiting.shift();
      inFlight++;
      fetch("/__bridge/invoke?window=" + encodeURIComponent(label), { method: "POST", body: call.message })
        .then(function (r) { return r.text(); })
        .then(call.ok, call.fail)
        .finally(function () { inFlight--; next(); });
    }
  }
  // How many calls have not been answered yet, for tests that wait for a quiet page.
  window.__velkinPendingCalls = function () { return inFlight + waiting.length; };
  // Every call's name as the page makes it, for tests that check what was not sent.
  window.__velkinSent = [];
  window.webkit = { messageHandlers: { velkin: { postMessage: function (message) {
    try {
      var m = JSON.parse(message);
      (m.batch || [m]).forEach(function (c) { window.__velkinSent.push(c.invoke || c.shell); });
    } catch (e) { window.__velkinSent.push("unreadable"); }
    return new Promise(function (ok, fail) { waiting.push({ message: message, ok: ok, fail: fail }); next(); });
  } } } };
  var source = new EventSource("/__bridge/events?window=" + encodeURIComponent(label));
  source.onmessage = function (m) {
    var e = JSON.parse(m.data);
    if (window.__velkinEvent) window.__velkinEvent(e.event, JSON.stringify(e.payload));
  };
})();
)";
}

namespace {

std::optional<DetectedTarget> detected_from(const Json& j) {
  // Anything but an object, null included, means that nothing was detected.
  if (!j.is_object()) return std::nullopt;
  DetectedTarget d;
  d.value = j.value("value", "");
  std::string kind = j.value("kind", "folder");
  // An unknown kind falls back to Folder, and any confidence other than guess counts as Exact.
  d.kind = kind == "url" ? DetectedTarget::Kind::Url : kind == "file" ? DetectedTarget::Kind::File : DetectedTarget::Kind::Folder;
  d.confidence = j.value("confidence", "exact") == "guess" ? DetectedTarget::Confidence::Guess : DetectedTarget::Confidence::Exact;
  if (j.contains("alternatives") && j["alternatives"].is_array()) {
    for (const auto& a : j["alternatives"]) {
      // Entries that are not text are skipped without failing the whole list.
      if (a.is_string()) d.alternatives.push_back(a.get<std::string>());
    }
  }
  return d;
}

}  // namespace

std::vector<WindowInfo> windows_from(const Json& body) {
  std::vector<WindowInfo> out;
  // A body that is not a list gives an empty desktop.
  if (!body.is_array()) return out;
  for (const auto& w : body) {
    WindowInfo info;
    info.app_id = w.value("app_id", "");
    info.app_path = w.value("app_path", "");
    info.app_name = w.value("app_name", "");
    info.title = w.value("title", "");
    if (w.contains("detected")) info.detected = detected_from(w["detected"]);
    out.push_back(std::move(info));
  }
  return out;
}

IconImage solid_icon(const Json& rgba) {
  IconImage image{32, 32, {}};
  // Starts as opaque black, and the given channels replace it from the left: [255, 0, 0] leaves
  // alpha at 255 and gives solid red, while null gives black.
  uint8_t px[4] = {0, 0, 0, 255};
  if (rgba.is_array()) {
    for (size_t i = 0; i < 4 && i < rgba.size(); ++i) px[i] = static_cast<uint8_t>(rgba[i].get<int>());
  }
  image.rgba.reserve(32 * 32 * 4);
  // Repeats the four bytes for each of the 1024 pixels, which makes 4096 bytes in RGBA order.
  for (int i = 0; i < 32 * 32; ++i) image.rgba.insert(image.rgba.end(), px, px + 4);
  return image;
}

}  // namespace velkin::test_server
