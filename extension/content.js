// Runs at document_start in every frame of a product page (the manifest's
// matches), before any of the page's own script. It tells the page, through an
// attribute of its root element, that the extension is there and how to reach
// it, so the page helper's detect() stays synchronous and pages need no
// settings. In Firefox, which lets no page connect to an extension, it also
// carries the page's messages to the background and back.
(function () {
  "use strict";
  var ATTRIBUTE = "data-tovask-launcher-extension";
  var api = typeof browser === "object" && browser.runtime ? browser : chrome;
  var root = document.documentElement;
  if (!root) return;

  if (TOVASK_CONFIG.browser === "chromium") {
    root.setAttribute(ATTRIBUTE, "connect " + api.runtime.id);
    return;
  }
  root.setAttribute(ATTRIBUTE, "post");

  var PAGE = "tovask-launcher-page";
  var EXTENSION = "tovask-launcher-extension";
  var ports = new Map();

  function toPage(channel, body) {
    var message = { tovaskLauncher: EXTENSION, channel: channel };
    for (var key in body) message[key] = body[key];
    // Our own window only receives it; it holds nothing the page does not own.
    window.postMessage(message, "*");
  }

  window.addEventListener("message", function (event) {
    // Only this very window speaks for the page: never a frame, opener or
    // another tab, whatever it claims.
    if (event.source !== window) return;
    var data = event.data;
    if (!data || typeof data !== "object" || data.tovaskLauncher !== PAGE) return;
    var channel = data.channel;
    if (typeof channel !== "number" || !(channel >= 0)) return;
    var port = ports.get(channel);
    if (data.open === true && !port) {
      port = api.runtime.connect({ name: "tovask-launcher" });
      ports.set(channel, port);
      port.onMessage.addListener(function (message) { toPage(channel, { message: message }); });
      port.onDisconnect.addListener(function () {
        ports.delete(channel);
        toPage(channel, { closed: true });
      });
    } else if (data.close === true && port) {
      ports.delete(channel);
      port.disconnect();
    } else if (port && data.message && typeof data.message === "object") {
      // A plain copy: only data crosses, nothing of the page's objects; what
      // does not copy (a cycle, say) is dropped, as the host would refuse it.
      var copy;
      try {
        copy = JSON.parse(JSON.stringify(data.message));
      } catch (e) {
        return;
      }
      port.postMessage(copy);
    }
  });
})();
