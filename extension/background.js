// The extension's background: one native host connection per page connection
// (one per opened launcher), opened only for the product's secure pages as the
// browser reports the sender, and closed when either end goes away.
//
// Page side, per connection: the page sends {call: {id, method, args}}; the
// extension answers {ready: true} once the host runs and accepts the page,
// then {answer: {id, status | text | error}} per call in order, or
// {closed: {kind, message}} before it disconnects.
if (typeof importScripts === "function") importScripts("config.js", "site_rules.js");

(function () {
  "use strict";
  var api = typeof browser === "object" && browser.runtime ? browser : chrome;
  var PROTOCOL_VERSION = 1;
  // A call the host answers without the launcher (HelloWorld takes no
  // arguments): any answer but "refused" or "bad-request" says that the host
  // runs, speaks this protocol and serves the page.
  var PROBE_ID = 0;

  function serve(page) {
    var origin = TovaskSiteRules.senderOrigin(page.sender);
    if (!TovaskSiteRules.isProductOrigin(origin, TOVASK_CONFIG.domain, TOVASK_CONFIG.allowHttp)) {
      page.postMessage({ closed: { kind: "refused", message: "This page may not use the Tovask launcher." } });
      page.disconnect();
      return;
    }

    var host = null;
    var open = true;
    var nextId = PROBE_ID + 1;
    var pageIds = new Map();

    function close(kind, message) {
      if (!open) return;
      open = false;
      if (host) host.disconnect();
      host = null;
      try {
        page.postMessage({ closed: { kind: kind, message: message } });
        page.disconnect();
      } catch (e) {
        // The page is gone already.
      }
    }

    try {
      host = api.runtime.connectNative(TOVASK_CONFIG.hostName);
    } catch (e) {
      close("not-available", "The launcher's native host could not be started: " + e.message);
      return;
    }

    host.onDisconnect.addListener(function (port) {
      host = null;
      var error = (port && port.error) || api.runtime.lastError;
      close("not-available", "The launcher's native host " +
            (error && error.message ? "is not available: " + error.message : "has ended."));
    });

    host.onMessage.addListener(function (answer) {
      if (!open || !answer || typeof answer !== "object") return;
      if (answer.id === PROBE_ID) {
        var kind = answer.error && answer.error.kind;
        if (kind === "refused") {
          close("refused", "The launcher's native host refused this page.");
        } else if (kind === "bad-request") {
          close("not-available", "The launcher's native host does not speak this extension's protocol.");
        } else {
          page.postMessage({ ready: true });
        }
        return;
      }
      if (!pageIds.has(answer.id)) return;
      var out = { id: pageIds.get(answer.id) };
      pageIds.delete(answer.id);
      if (typeof answer.status === "number") out.status = answer.status;
      else if (typeof answer.text === "string") out.text = answer.text;
      else if (answer.error && typeof answer.error === "object") {
        out.error = { kind: String(answer.error.kind), message: String(answer.error.message) };
        if (typeof answer.error.status === "number") out.error.status = answer.error.status;
      } else {
        out.error = { kind: "bad-request", message: "The launcher's native host gave no result." };
      }
      page.postMessage({ answer: out });
    });

    page.onDisconnect.addListener(function () {
      // The page closed the launcher or went away: the host sees the end of
      // its input, releases the launcher and exits.
      open = false;
      if (host) host.disconnect();
      host = null;
    });

    page.onMessage.addListener(function (message) {
      if (!open || !host || !message || typeof message !== "object" || !message.call) return;
      var call = message.call;
      var id = nextId++;
      pageIds.set(id, typeof call.id === "number" ? call.id : null);
      // The origin is the browser's, never the page's; the host checks it again.
      host.postMessage({ v: PROTOCOL_VERSION, id: id, origin: origin, method: call.method, args: call.args });
    });

    host.postMessage({ v: PROTOCOL_VERSION, id: PROBE_ID, origin: origin, method: "HelloWorld", args: [""] });
  }

  function accept(port) {
    if (port.name === "tovask-launcher") serve(port);
    else port.disconnect();
  }

  if (TOVASK_CONFIG.browser === "chromium") {
    // externally_connectable lets only the product's https pages get here.
    api.runtime.onConnectExternal.addListener(accept);
  } else {
    // Our content script relays the page; a port from anywhere else is refused.
    api.runtime.onConnect.addListener(function (port) {
      if (port.sender && port.sender.id === api.runtime.id && port.sender.tab) accept(port);
      else port.disconnect();
    });
  }
})();
