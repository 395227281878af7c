// The extension's background: one native host connection per page connection
// (one per opened launcher), opened only for the product's secure pages as the
// browser reports the sender, and closed when either end goes away.
//
// Page side, per connection: the page sends {call: {id, method, args}} once it
// has {ready: true}, which comes when the host has answered the readiness
// request; then {answer: {id, status | text | error}} per call in order, or
// {closed: {kind, message, reason}} before the extension disconnects.
//
// It also keeps, per tab, what last happened there for the toolbar popup
// (popup.js), forgotten when the tab closes or loads another page.
if (typeof importScripts === "function") importScripts("config.js", "site_rules.js");

(function () {
  "use strict";
  var api = typeof browser === "object" && browser.runtime ? browser : chrome;
  var PROTOCOL_VERSION = 1;
  // The readiness request's id; page calls are numbered after it.
  var READY_ID = 0;
  // Each launcher is a host process and a launcher instance on the player's
  // machine: a page may hold a few, not as many as its script likes.
  var MAX_LAUNCHERS_PER_TAB = 4;
  // A page that leaves while calls run in the launcher: the host keeps its
  // input until they return, for at most this long. Closing it at once would
  // have the browser kill the host a few seconds later, inside the call, and
  // the launcher would never be released.
  var DRAIN_LIMIT_MS = 60000;

  var CLOSINGS = {
    "page-refused": ["refused", "This page may not use the Tovask launcher."],
    "host-missing": ["not-available", "The Tovask launcher's native host is not installed or could not be started."],
    "host-outdated": ["not-available", "The Tovask launcher's native host is too old for this extension."],
    "too-many": ["not-available", "This page has too many Tovask launchers open already."],
    "connection-lost": ["not-available", "The Tovask launcher's native host has ended."]
  };

  // tab id -> {open: launchers open through us, state: what the popup shows}
  var tabs = new Map();

  function tabOf(id) {
    var tab = tabs.get(id);
    if (!tab) {
      tab = { open: 0, state: "idle" };
      tabs.set(id, tab);
    }
    return tab;
  }

  function forgetIfUnused(id) {
    var tab = tabs.get(id);
    if (tab && tab.open === 0 && tab.state === "idle") tabs.delete(id);
  }

  function setState(id, state) {
    tabOf(id).state = state;
  }

  function senderTabId(sender) {
    // Every page connection comes from a tab; one without shares a single count.
    return sender && sender.tab && typeof sender.tab.id === "number" ? sender.tab.id : -1;
  }

  function farewell(page, reason, detail) {
    var closing = CLOSINGS[reason];
    var message = closing[1] + (detail ? " (" + detail + ")" : "");
    try {
      page.postMessage({ closed: { kind: closing[0], message: message, reason: reason } });
      page.disconnect();
    } catch (e) {
      // The page is gone already.
    }
  }

  function pageAnswer(answer, pageId) {
    var out = { id: pageId };
    if (typeof answer.status === "number") {
      out.status = answer.status;
    } else if (typeof answer.text === "string") {
      out.text = answer.text;
    } else if (answer.error && typeof answer.error === "object") {
      out.error = { kind: String(answer.error.kind), message: String(answer.error.message) };
      if (typeof answer.error.status === "number") out.error.status = answer.error.status;
      if (out.error.kind === "not-available") out.error.reason = "launcher-missing";
    } else {
      out.error = { kind: "bad-request", message: "The launcher's native host gave no result." };
    }
    return out;
  }

  // What an answer to a call says about the launcher, for the popup.
  function stateAfter(out) {
    if (out.error && out.error.kind === "not-available") return "launcher-missing";
    if (!out.error || out.error.kind === "launcher-failed") return "reached";
    return null;
  }

  function serve(page) {
    var tabId = senderTabId(page.sender);
    var origin = TovaskSiteRules.senderOrigin(page.sender);
    if (!TovaskSiteRules.isProductOrigin(origin, TOVASK_CONFIG.domain, TOVASK_CONFIG.allowHttp)) {
      setState(tabId, "page-refused");
      farewell(page, "page-refused");
      return;
    }
    var tab = tabOf(tabId);
    if (tab.open >= MAX_LAUNCHERS_PER_TAB) {
      farewell(page, "too-many");
      return;
    }
    tab.open++;

    var host = null;
    var open = true;
    var ready = false;
    var pageGone = false;
    var drainTimer = null;
    var nextId = READY_ID + 1;
    var pageIds = new Map();

    function release() {
      if (!open) return false;
      open = false;
      tab.open--;
      if (drainTimer !== null) clearTimeout(drainTimer);
      drainTimer = null;
      if (host) host.disconnect();
      host = null;
      return true;
    }

    function close(reason, detail) {
      if (!release()) return;
      if (reason === "host-missing" || reason === "host-outdated" || reason === "page-refused") {
        setState(tabId, reason);
      }
      farewell(page, reason, detail);
    }

    function onReadiness(answer) {
      var kind = answer.error && typeof answer.error === "object" ? answer.error.kind : undefined;
      if (answer.v !== PROTOCOL_VERSION) {
        close("host-outdated", "protocol version " + String(answer.v));
      } else if (kind === "refused") {
        close("page-refused");
      } else if (answer.ready === true && kind === undefined) {
        ready = true;
        page.postMessage({ ready: true });
      } else {
        // bad-request from a host older than the readiness request, or
        // anything else a host of this protocol would not say.
        close("host-outdated");
      }
    }

    page.onDisconnect.addListener(function () {
      // The page closed the launcher or went away: the host sees the end of
      // its input, releases the launcher and exits; with calls still running,
      // once they have returned. Until then the launcher counts for the tab.
      pageGone = true;
      if (open && host && pageIds.size > 0) {
        if (drainTimer === null) drainTimer = setTimeout(release, DRAIN_LIMIT_MS);
        return;
      }
      release();
    });

    try {
      host = api.runtime.connectNative(TOVASK_CONFIG.hostName);
    } catch (e) {
      close("host-missing", e && e.message);
      return;
    }

    host.onDisconnect.addListener(function (port) {
      host = null;
      var error = (port && port.error) || api.runtime.lastError;
      close(ready ? "connection-lost" : "host-missing", error && error.message);
    });

    host.onMessage.addListener(function (answer) {
      if (!open || !answer || typeof answer !== "object") return;
      if (!ready) {
        if (answer.id === READY_ID) onReadiness(answer);
        return;
      }
      if (!pageIds.has(answer.id)) return;
      if (pageGone) {
        pageIds.delete(answer.id);
        if (pageIds.size === 0) release();
        return;
      }
      var out = pageAnswer(answer, pageIds.get(answer.id));
      pageIds.delete(answer.id);
      var state = stateAfter(out);
      if (state) setState(tabId, state);
      page.postMessage({ answer: out });
    });

    page.onMessage.addListener(function (message) {
      // Calls before {ready: true} are not the page helper's; they are dropped.
      if (!open || !ready || !host || !message || typeof message !== "object" || !message.call) return;
      var call = message.call;
      var id = nextId++;
      pageIds.set(id, typeof call.id === "number" ? call.id : null);
      // The origin is the browser's, never the page's; the host checks it again.
      host.postMessage({ v: PROTOCOL_VERSION, id: id, origin: origin, method: call.method, args: call.args });
    });

    // Asks whether the host runs, speaks this protocol and serves the page,
    // without creating a launcher.
    host.postMessage({ v: PROTOCOL_VERSION, id: READY_ID, origin: origin, ready: true });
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

  // The popup, one of our own pages (never a tab's content script), asks for
  // the state of a tab.
  api.runtime.onMessage.addListener(function (message, sender, respond) {
    if (!sender || sender.id !== api.runtime.id || sender.tab) return;
    if (!message || typeof message !== "object" || typeof message.tabState !== "number") return;
    var tab = tabs.get(message.tabState);
    respond({ state: tab ? tab.state : "idle" });
  });

  if (api.tabs) {
    api.tabs.onRemoved.addListener(function (id) {
      tabs.delete(id);
    });
    api.tabs.onUpdated.addListener(function (id, change) {
      // Another page in the tab: what the last one did no longer holds. Its
      // launchers close on their own and keep their count until then.
      if (change && change.status === "loading" && tabs.has(id)) {
        tabs.get(id).state = "idle";
        forgetIfUnused(id);
      }
    });
  }
})();
