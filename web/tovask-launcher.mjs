/*
 * Tovask launcher page helper, ES module: the same helper as the classic script
 * tovask-launcher.js, with its names as named exports. Made from
 * tovask-launcher.js by tools/web/make-module.py: edit that file, not this one.
 */

var MIME_TYPE = "application/x-vnd-tovask-launcher";
var DEFAULT_TIMEOUT_MS = 5000;
var POLL_INTERVAL_MS = 25;

// The plug-in's fixed answers of its text calls when the launcher fails.
var FAILURE_TEXTS = {
  Hello: "ITovaskLauncher->Hello() Error occured !",
  Get_InstallHost: "ITovaskLauncher->get_InstallHost() Error occured !"
};

// Each call spelled out: a method taken off the bound element cannot be called.
var CALLS = {
  HelloWorld: { strings: 0, invoke: function (e) { return e.HelloWorld(); } },
  Hello: { strings: 0, invoke: function (e) { return e.Hello(); } },
  StartGame: { strings: 2, invoke: function (e, a) { return e.StartGame(a[0], a[1]); } },
  Get_InstallHost: { strings: 0, invoke: function (e) { return e.Get_InstallHost(); } },
  Update: { strings: 0, invoke: function (e) { return e.Update(); } },
  Put_AuthenticationTicket: { strings: 1, invoke: function (e, a) { return e.Put_AuthenticationTicket(a[0]); } }
};

function hex32(status) {
  var digits = (status >>> 0).toString(16).toUpperCase();
  while (digits.length < 8) digits = "0" + digits;
  return "0x" + digits;
}

function TovaskLauncherError(kind, method, message, status, cause) {
  var stack = new Error(message).stack;
  this.name = "TovaskLauncherError";
  this.message = message;
  this.kind = kind;
  this.method = method;
  this.status = status;
  this.statusHex = status === undefined ? undefined : hex32(status);
  if (cause !== undefined) this.cause = cause;
  if (stack) {
    // V8 heads the stack with "Error: message", other engines give only frames.
    var head = "Error: " + message + "\n";
    if (stack.indexOf(head) === 0) stack = stack.slice(head.length);
    this.stack = this.name + ": " + message + "\n" + stack;
  }
}
TovaskLauncherError.prototype = Object.create(Error.prototype, {
  constructor: { value: TovaskLauncherError, writable: true, configurable: true }
});

function detect() {
  var types = typeof navigator === "object" && navigator ? navigator.mimeTypes : null;
  return !!(types && types[MIME_TYPE]);
}

// Checked before the call, so a refusal is never mistaken for a missing launcher.
function argumentProblem(method, args) {
  var wanted = CALLS[method].strings;
  if (args.length !== wanted) {
    return method + " takes " + (wanted === 0 ? "no arguments" : wanted === 1 ? "one string" : wanted + " strings") +
      ", got " + args.length + " argument" + (args.length === 1 ? "" : "s");
  }
  for (var i = 0; i < args.length; i++) {
    if (typeof args[i] !== "string") {
      return method + ": argument " + (i + 1) + " is " + (args[i] === null ? "null" : typeof args[i]) +
        ", not a string";
    }
  }
  return null;
}

function settle(method, result, resolve, reject) {
  if (FAILURE_TEXTS.hasOwnProperty(method)) {
    if (result === FAILURE_TEXTS[method]) {
      reject(new TovaskLauncherError("launcher-failed", method, method + ": the launcher failed"));
    } else if (typeof result === "string") {
      resolve(result);
    } else {
      reject(new TovaskLauncherError("not-available", method, method + ": no launcher behind the plug-in"));
    }
  } else if (typeof result !== "number" || result === -1) {
    reject(new TovaskLauncherError("not-available", method, method + ": no launcher behind the plug-in"));
  } else if (result < 0) {
    reject(new TovaskLauncherError("launcher-failed", method,
                                   method + ": the launcher failed with status " + hex32(result), result));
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

// onClose runs once, when the launcher is closed or aborted.
function makeLauncher(container, element, onClose) {
  var live = element;
  var abortedBy = null;
  function release() {
    if (!live) return false;
    var gone = live;
    live = null;
    removeElement(container, gone);
    onClose();
    return true;
  }
  var launcher = {
    close: function () {
      release();
    }
  };
  function bindCall(method) {
    launcher[method] = function () {
      var args = Array.prototype.slice.call(arguments);
      return new Promise(function (resolve, reject) {
        var problem = argumentProblem(method, args);
        if (problem) {
          reject(new TovaskLauncherError("bad-arguments", method, problem));
          return;
        }
        if (abortedBy) {
          reject(new TovaskLauncherError("aborted", method, method + ": the launcher was aborted", undefined,
                                         abortedBy.reason));
          return;
        }
        if (!live || typeof live[method] !== "function") {
          reject(new TovaskLauncherError("not-available", method, method + ": the plug-in element is closed or gone"));
          return;
        }
        var result;
        try {
          result = CALLS[method].invoke(live, args);
        } catch (e) {
          reject(new TovaskLauncherError("not-available", method, method + ": the plug-in refused the call: " + e,
                                         undefined, e));
          return;
        }
        settle(method, result, resolve, reject);
      });
    };
  }
  for (var method in CALLS) {
    if (CALLS.hasOwnProperty(method)) bindCall(method);
  }
  return {
    launcher: Object.freeze(launcher),
    abort: function (signal) {
      if (release()) abortedBy = signal;
    }
  };
}

// Any object with aborted and addEventListener will do: engines that still load
// plug-ins may have no AbortController.
function isSignal(signal) {
  return !!signal && typeof signal === "object" && typeof signal.aborted === "boolean" &&
    typeof signal.addEventListener === "function" && typeof signal.removeEventListener === "function";
}

function abortedError(signal) {
  return new TovaskLauncherError("aborted", "open", "open: aborted", undefined, signal.reason);
}

// Why an element that never got bound did not: told apart where the page can act on it.
function unboundReason(element) {
  try {
    if (!element.ownerDocument.documentElement.contains(element)) return "the container is not in the document";
    if (element.getClientRects().length === 0) {
      return "the container is not rendered (display: none), so the plug-in never starts";
    }
  } catch (e) {
    // Not a DOM the helper can measure: fall back to the general reason.
  }
  return "this site is not served, or the launcher is not installed";
}

function open(container, options) {
  return new Promise(function (resolve, reject) {
    var timeout = options && options.timeout !== undefined ? options.timeout : DEFAULT_TIMEOUT_MS;
    var signal = options && options.signal !== undefined ? options.signal : null;
    if (!container || typeof container.appendChild !== "function") {
      reject(new TovaskLauncherError("bad-arguments", "open", "open: the container is not a DOM element"));
      return;
    }
    if (typeof timeout !== "number" || !(timeout >= 0) || timeout === Infinity) {
      reject(new TovaskLauncherError("bad-arguments", "open", "open: options.timeout is not a number of milliseconds"));
      return;
    }
    if (signal !== null && !isSignal(signal)) {
      reject(new TovaskLauncherError("bad-arguments", "open", "open: options.signal is not an AbortSignal"));
      return;
    }
    if (signal && signal.aborted) {
      reject(abortedError(signal));
      return;
    }
    if (!detect()) {
      reject(new TovaskLauncherError("not-installed", "open", "open: the Tovask launcher plug-in is not installed"));
      return;
    }
    var element = document.createElement("embed");
    element.setAttribute("type", MIME_TYPE);
    element.setAttribute("width", "1");
    element.setAttribute("height", "1");
    try {
      container.appendChild(element);
    } catch (e) {
      reject(new TovaskLauncherError("bad-arguments", "open", "open: the container does not take the plug-in element: " +
                                     e, undefined, e));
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
      reject(abortedError(signal));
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
        var reason = unboundReason(element);
        removeElement(container, element);
        reject(new TovaskLauncherError("not-available", "open", "open: no launcher within " + timeout + " ms: " +
                                       reason));
      } else {
        timer = setTimeout(poll, POLL_INTERVAL_MS);
      }
    })();
  });
}

export { MIME_TYPE, detect, open, TovaskLauncherError };
