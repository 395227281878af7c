// The extension route, for browsers without plug-ins: the extension's content
// script marks the root element of a product page before any page script runs,
// "connect ID" (Chromium: the page connects to the extension itself) or "post"
// (Firefox: window messages to the content script). No mark, no extension;
// other sites never get one. Each launcher is one connection, for which the
// extension runs the native host.
import { isTextCall } from "./calls.js";
import { closedByOtherSide, closedByPage, closedBySignal, closedPromise } from "./closed.js";
import { abortedError, badArguments, failedError, reasonError } from "./errors.js";
import { bindCalls } from "./launcher-calls.js";
import { extensionSilence, isReason } from "./rejections.js";

var EXTENSION_ATTRIBUTE = "data-tovask-launcher-extension";
var PAGE_TAG = "tovask-launcher-page";
var EXTENSION_TAG = "tovask-launcher-extension";
var PORT_NAME = "tovask-launcher";
// Channels of window messages, distinct from another copy of the helper in the same page.
var nextChannel = Math.floor(Math.random() * 1e9);

export function extensionMark() {
  var root = typeof document === "object" && document ? document.documentElement : null;
  var mark = root && typeof root.getAttribute === "function" ? root.getAttribute(EXTENSION_ATTRIBUTE) : null;
  return typeof mark === "string" && mark ? mark : null;
}

// A channel: send(message), close(); calls onMessage(message) and, once, onClosed().
function portChannel(extensionId) {
  var runtime = typeof chrome === "object" && chrome ? chrome.runtime : null;
  if (!runtime || typeof runtime.connect !== "function") return null;
  var port;
  try {
    port = runtime.connect(extensionId, { name: PORT_NAME });
  } catch (e) {
    return null;
  }
  var channel = {
    onMessage: null,
    onClosed: null,
    send: function (message) {
      try {
        port.postMessage(message);
      } catch (e) {
        // Disconnected: onDisconnect tells.
      }
    },
    close: function () {
      try {
        port.disconnect();
      } catch (e) {
        // Gone already.
      }
    }
  };
  port.onMessage.addListener(function (message) {
    if (channel.onMessage) channel.onMessage(message);
  });
  port.onDisconnect.addListener(function () {
    void runtime.lastError;  // read, so the browser does not report it as unchecked
    if (channel.onClosed) channel.onClosed();
  });
  return channel;
}

function windowChannel() {
  if (typeof window !== "object" || !window || typeof window.postMessage !== "function") return null;
  var number = nextChannel++;
  function post(body) {
    body.tovaskLauncher = PAGE_TAG;
    body.channel = number;
    window.postMessage(body, "/");
  }
  function listener(event) {
    var data = event.data;
    if (event.source !== window || !data || data.tovaskLauncher !== EXTENSION_TAG || data.channel !== number) return;
    if (data.closed === true) {
      window.removeEventListener("message", listener);
      if (channel.onClosed) channel.onClosed();
    } else if (data.message && channel.onMessage) {
      channel.onMessage(data.message);
    }
  }
  var channel = {
    onMessage: null,
    onClosed: null,
    send: function (message) {
      post({ message: message });
    },
    close: function () {
      window.removeEventListener("message", listener);
      post({ close: true });
    }
  };
  window.addEventListener("message", listener);
  post({ open: true });
  return channel;
}

function extensionChannel(mark) {
  if (mark.indexOf("connect ") === 0) return portChannel(mark.slice(8));
  return mark === "post" ? windowChannel() : null;
}

// Why the extension closed a connection it had not opened yet. An extension
// that names no reason is older than reasons: it refused the page, or its host
// did not start.
function openingReason(closed) {
  if (!closed) return "host-missing";
  var reason = closed.reason;
  if (isReason(reason) && reason !== "no-route" && reason !== "timeout" && reason !== "launcher-missing") {
    return reason;
  }
  return closed.kind === "refused" ? "page-refused" : "host-missing";
}

// A call's error as the extension reports it. "bad-request" means that the
// extension and its host do not agree (the helper checks every argument
// first): a host of another version.
function answerReason(error) {
  if (isReason(error.reason) && error.reason !== "no-route" && error.reason !== "timeout") return error.reason;
  if (error.kind === "refused") return "page-refused";
  if (error.kind === "not-available") return "launcher-missing";
  return "host-outdated";
}

function settleAnswer(method, answer, resolve, reject) {
  var error = answer.error;
  var textCall = isTextCall(method);
  if (error && typeof error === "object") {
    var message = typeof error.message === "string" ? error.message : undefined;
    if (error.kind === "launcher-failed") {
      // As on the plug-in route, a text call's failure carries no status.
      var status = !textCall && typeof error.status === "number" && error.status < 0 ? error.status : undefined;
      reject(failedError(method, status));
    } else if (error.kind === "bad-arguments") {
      reject(badArguments(method, method + ": " + (message || "bad arguments")));
    } else {
      reject(reasonError(answerReason(error), method));
    }
  } else if (textCall && typeof answer.text === "string") {
    resolve(answer.text);
  } else if (!textCall && typeof answer.status === "number" && answer.status >= 0) {
    resolve(answer.status);
  } else {
    reject(reasonError("host-outdated", method, "an answer the helper does not understand"));
  }
}

// Opens a launcher through the extension: resolves once the extension has the
// native host running for this page. Every call is a message; the answers
// settle the calls' promises.
export function openExtension(mark, timeout, signal, resolve, reject) {
  var channel = extensionChannel(mark);
  if (!channel) {
    reject(reasonError("page-refused", "open", "the extension cannot be reached from this page"));
    return;
  }
  var state = "opening";
  var closedMessage = null;
  var ended = null;
  var closed = closedPromise();
  var pending = {};
  var nextId = 1;
  var timer = setTimeout(function () {
    failOpening(reasonError("timeout", "open", extensionSilence(timeout)));
  }, timeout);

  function detach() {
    clearTimeout(timer);
    if (signal) signal.removeEventListener("abort", onAbort);
  }
  function failOpening(error) {
    if (state !== "opening") return;
    state = "closed";
    detach();
    channel.close();
    reject(error);
  }
  function callError(method) {
    return ended && ended.by === "signal" ? abortedError(method, signal) : reasonError("connection-lost", method);
  }
  // Calls still waiting get what a call after the end gets; the host finishes
  // a call already running and then releases the launcher.
  function end(how) {
    if (state !== "open") return;
    state = "closed";
    ended = how;
    detach();
    if (how.by !== "other-side") channel.close();
    var waiting = pending;
    pending = {};
    for (var id in waiting) {
      if (waiting.hasOwnProperty(id)) waiting[id].reject(callError(waiting[id].method));
    }
    closed.settle(how);
  }
  function onAbort() {
    if (state === "opening") failOpening(abortedError("open", signal));
    else end(closedBySignal(signal));
  }

  var launcher = {
    route: "extension",
    closed: closed.promise,
    close: function () {
      end(closedByPage());
    }
  };
  bindCalls(launcher, function (method, args, resolveCall, rejectCall) {
    if (state !== "open") {
      rejectCall(callError(method));
      return;
    }
    var id = nextId++;
    pending[id] = { method: method, resolve: resolveCall, reject: rejectCall };
    channel.send({ call: { id: id, method: method, args: args } });
  });
  Object.freeze(launcher);

  channel.onMessage = function (message) {
    if (!message || typeof message !== "object") return;
    if (message.ready === true && state === "opening") {
      state = "open";
      clearTimeout(timer);
      resolve(launcher);
    } else if (message.answer && typeof message.answer === "object" && state === "open") {
      var id = message.answer.id;
      if (typeof id !== "number" || !pending.hasOwnProperty(id)) return;
      var call = pending[id];
      delete pending[id];
      settleAnswer(call.method, message.answer, call.resolve, call.reject);
    } else if (message.closed && typeof message.closed === "object") {
      closedMessage = message.closed;
    }
  };
  channel.onClosed = function () {
    if (state === "opening") {
      failOpening(reasonError(openingReason(closedMessage), "open"));
    } else {
      end(closedByOtherSide());
    }
  };
  if (signal) signal.addEventListener("abort", onAbort);
}
