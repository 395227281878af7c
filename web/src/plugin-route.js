// The plug-in route: an <embed> of the plug-in's MIME type in the page's
// container, bound by the browser to the plug-in's scriptable object.
import { CALLS, FAILURE_TEXTS, isTextCall } from "./calls.js";
import { closedByOtherSide, closedByPage, closedBySignal, closedPromise } from "./closed.js";
import { abortedError, badArguments, failedError, reasonError } from "./errors.js";
import { bindCalls } from "./launcher-calls.js";

export var MIME_TYPE = "application/x-vnd-tovask-launcher";
var POLL_INTERVAL_MS = 25;

export function hasPlugin() {
  var types = typeof navigator === "object" && navigator ? navigator.mimeTypes : null;
  return !!(types && types[MIME_TYPE]);
}

// The plug-in answers -1 (or no number) once its instance has lost its
// launcher: the element was destroyed under the page.
function settle(method, result, resolve, reject, lose) {
  if (isTextCall(method)) {
    if (result === FAILURE_TEXTS[method]) {
      reject(failedError(method, undefined));
    } else if (typeof result === "string") {
      resolve(result);
    } else {
      reject(lose(method, "the plug-in has no launcher for this element any more"));
    }
  } else if (typeof result !== "number" || result === -1) {
    reject(lose(method, "the plug-in has no launcher for this element any more"));
  } else if (result < 0) {
    reject(failedError(method, result));
  } else {
    resolve(result);
  }
}

// The bound element hides its own DOM members: remove it through its container.
function removeElement(container, element) {
  try {
    container.removeChild(element);
  } catch (e) {
    // The page moved or removed it already.
  }
}

// onEnd runs once, however the launcher ends.
function makeLauncher(container, element, onEnd) {
  var live = element;
  var ended = null;
  var closed = closedPromise();
  function end(how) {
    if (!live) return false;
    var gone = live;
    live = null;
    ended = how;
    removeElement(container, gone);
    onEnd();
    closed.settle(how);
    return true;
  }
  function lose(method, detail, cause) {
    end(closedByOtherSide());
    return reasonError("connection-lost", method, detail, cause);
  }
  var launcher = {
    route: "plugin",
    closed: closed.promise,
    close: function () {
      end(closedByPage());
    }
  };
  bindCalls(launcher, function (method, args, resolve, reject) {
    if (ended && ended.by === "signal") {
      reject(abortedError(method, { reason: ended.cause }));
      return;
    }
    if (!live) {
      reject(reasonError("connection-lost", method));
      return;
    }
    if (typeof live[method] !== "function") {
      reject(lose(method, "the plug-in element is gone"));
      return;
    }
    var result;
    try {
      result = CALLS[method].invoke(live, args);
    } catch (e) {
      // The browser throws once the plug-in's object is invalid: its instance is gone.
      reject(lose(method, "the plug-in refused the call: " + e, e));
      return;
    }
    settle(method, result, resolve, reject, lose);
  });
  return {
    launcher: Object.freeze(launcher),
    abort: function (signal) {
      end(closedBySignal(signal));
    }
  };
}

// Why an element that never got bound did not. The plug-in gives a page it
// does not serve an inert element, as it does where the launcher is missing:
// the two look the same from here.
function unbound(element, timeout) {
  var detail = "this site is not served, or the launcher is not installed";
  var reason = "launcher-missing";
  try {
    if (!element.ownerDocument.documentElement.contains(element)) {
      detail = "the container is not in the document";
      reason = "timeout";
    } else if (element.getClientRects().length === 0) {
      detail = "the container is not rendered (display: none), so the plug-in never starts";
      reason = "timeout";
    }
  } catch (e) {
    // Not a DOM the helper can measure: the general reason.
  }
  return reasonError(reason, "open", "nothing bound within " + timeout + " ms" +
                     (reason === "timeout" ? ": " : "; to the plug-in, ") + detail);
}

export function openPlugin(container, timeout, signal, resolve, reject) {
  var element = document.createElement("embed");
  element.setAttribute("type", MIME_TYPE);
  element.setAttribute("width", "1");
  element.setAttribute("height", "1");
  try {
    container.appendChild(element);
  } catch (e) {
    reject(badArguments("open", "open: the container does not take the plug-in element: " + e, e));
    return;
  }
  var timer = null;
  var opened = null;
  function onAbort() {
    if (opened) {
      opened.abort(signal);
      return;
    }
    clearTimeout(timer);
    signal.removeEventListener("abort", onAbort);
    removeElement(container, element);
    reject(abortedError("open", signal));
  }
  if (signal) signal.addEventListener("abort", onAbort);
  var deadline = new Date().getTime() + timeout;
  // Some browsers create the instance at once, others only after layout.
  (function poll() {
    if (typeof element.HelloWorld === "function") {
      opened = makeLauncher(container, element, function () {
        if (signal) signal.removeEventListener("abort", onAbort);
      });
      resolve(opened.launcher);
    } else if (new Date().getTime() >= deadline) {
      if (signal) signal.removeEventListener("abort", onAbort);
      var error = unbound(element, timeout);
      removeElement(container, element);
      reject(error);
    } else {
      timer = setTimeout(poll, POLL_INTERVAL_MS);
    }
  })();
}
