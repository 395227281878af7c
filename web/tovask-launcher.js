/*
 * Tovask launcher page helper: drives the Tovask launcher through the
 * browser plug-in (MIME type application/x-vnd-tovask-launcher) where the
 * browser has it, and through the Tovask launcher extension otherwise, with
 * promises and errors of a kind a page can switch on. Classic script: defines the global
 * TovaskLauncher. The ES module tovask-launcher.mjs is made from this file.
 * Dependency-free ES5 plus Promise; see docs/page-developers-guide.md.
 */
(function () {
  "use strict";
  // --- shared body: tovask-launcher.mjs is this part plus its exports ---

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

  function hasPlugin() {
    var types = typeof navigator === "object" && navigator ? navigator.mimeTypes : null;
    return !!(types && types[MIME_TYPE]);
  }

  // Either route: the plug-in, or the extension's mark on this page.
  function detect() {
    return hasPlugin() || extensionMark() !== null;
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
      route: "plugin",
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

  // --- the extension route: browsers without plug-ins ---
  // The extension's content script marks the root element of a product page
  // before any page script runs: "connect ID" (Chromium: the page connects to
  // the extension itself) or "post" (Firefox: window messages to the content
  // script). No mark, no extension; other sites never get one.
  var EXTENSION_ATTRIBUTE = "data-tovask-launcher-extension";
  var PAGE_TAG = "tovask-launcher-page";
  var EXTENSION_TAG = "tovask-launcher-extension";
  var PORT_NAME = "tovask-launcher";
  // Channels of window messages, distinct from another copy of the helper in the same page.
  var nextChannel = Math.floor(Math.random() * 1e9);

  function extensionMark() {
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

  // The extension answers with the protocol's error kinds: "refused" is what a
  // page that is not served sees on the plug-in route too, "not-available"; so
  // is "bad-request", which means that extension and host do not agree (the
  // helper checks every argument first), something only a reinstall mends.
  function settleAnswer(method, answer, resolve, reject) {
    var error = answer.error;
    var textCall = FAILURE_TEXTS.hasOwnProperty(method);
    if (error && typeof error === "object") {
      var message = method + ": " + (typeof error.message === "string" ? error.message : "failed");
      if (error.kind === "launcher-failed") {
        // As on the plug-in route, a text call's failure carries no status.
        var status = !textCall && typeof error.status === "number" ? error.status : undefined;
        reject(new TovaskLauncherError("launcher-failed", method, status === undefined ? method +
                                       ": the launcher failed" : method + ": the launcher failed with status " +
                                       hex32(status), status));
      } else if (error.kind === "bad-arguments") {
        reject(new TovaskLauncherError("bad-arguments", method, message));
      } else {
        reject(new TovaskLauncherError("not-available", method, message));
      }
    } else if (textCall && typeof answer.text === "string") {
      resolve(answer.text);
    } else if (!textCall && typeof answer.status === "number" && answer.status >= 0) {
      resolve(answer.status);
    } else {
      reject(new TovaskLauncherError("not-available", method, method + ": no answer from the launcher"));
    }
  }

  // Opens a launcher through the extension: resolves once the extension has the
  // native host running for this page. Every call is a message; the answers
  // come back in order and settle the calls' promises.
  function openExtension(mark, timeout, signal, resolve, reject) {
    var channel = extensionChannel(mark);
    if (!channel) {
      reject(new TovaskLauncherError("not-available", "open", "open: the extension cannot be reached from this page"));
      return;
    }
    var state = "opening";
    var closedBy = null;
    var abortedBy = null;
    var pending = {};
    var nextId = 1;
    var timer = setTimeout(function () {
      fail("no launcher within " + timeout + " ms: the extension did not answer");
    }, timeout);

    function detach() {
      clearTimeout(timer);
      if (signal) signal.removeEventListener("abort", onAbort);
    }
    function fail(reason) {
      if (state !== "opening") return;
      state = "closed";
      detach();
      channel.close();
      reject(new TovaskLauncherError("not-available", "open", "open: " + reason));
    }
    // Calls still waiting get what a call after close gets; the host finishes
    // a call already running and then releases the launcher.
    function shut(error) {
      state = "closed";
      detach();
      var waiting = pending;
      pending = {};
      for (var id in waiting) {
        if (waiting.hasOwnProperty(id)) waiting[id].reject(error(waiting[id].method));
      }
    }
    function closedError(method) {
      return abortedBy ? new TovaskLauncherError("aborted", method, method + ": the launcher was aborted", undefined,
                                                 abortedBy.reason)
                       : new TovaskLauncherError("not-available", method, method + ": the launcher is closed" +
                                                 (closedBy ? ": " + closedBy : ""));
    }
    function onAbort() {
      if (state === "opening") {
        state = "closed";
        detach();
        channel.close();
        reject(abortedError(signal));
      } else if (state === "open") {
        abortedBy = signal;
        channel.close();
        shut(closedError);
      }
    }

    var launcher = {
      route: "extension",
      close: function () {
        if (state !== "open") return;
        channel.close();
        shut(closedError);
      }
    };
    function bindCall(method) {
      launcher[method] = function () {
        var args = Array.prototype.slice.call(arguments);
        return new Promise(function (resolveCall, rejectCall) {
          var problem = argumentProblem(method, args);
          if (problem) {
            rejectCall(new TovaskLauncherError("bad-arguments", method, problem));
            return;
          }
          if (state !== "open") {
            rejectCall(closedError(method));
            return;
          }
          var id = nextId++;
          pending[id] = { method: method, resolve: resolveCall, reject: rejectCall };
          channel.send({ call: { id: id, method: method, args: args } });
        });
      };
    }
    for (var method in CALLS) {
      if (CALLS.hasOwnProperty(method)) bindCall(method);
    }
    Object.freeze(launcher);

    channel.onMessage = function (message) {
      if (!message || typeof message !== "object") return;
      if (message.ready === true && state === "opening") {
        state = "open";
        clearTimeout(timer);
        resolve(launcher);
      } else if (message.answer && typeof message.answer === "object" && state === "open") {
        var call = pending[message.answer.id];
        if (!call) return;
        delete pending[message.answer.id];
        settleAnswer(call.method, message.answer, call.resolve, call.reject);
      } else if (message.closed && typeof message.closed === "object") {
        closedBy = typeof message.closed.message === "string" ? message.closed.message : null;
      }
    };
    channel.onClosed = function () {
      if (state === "opening") fail(closedBy || "the extension closed the connection");
      else if (state === "open") shut(closedError);
    };
    if (signal) signal.addEventListener("abort", onAbort);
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
      // The plug-in where the browser has it, the extension otherwise.
      if (!hasPlugin()) {
        var mark = extensionMark();
        if (mark) openExtension(mark, timeout, signal, resolve, reject);
        else reject(new TovaskLauncherError("not-installed", "open", "open: neither the Tovask launcher plug-in nor " +
                                            "the extension is installed"));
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

  // --- end of shared body ---
  // Not `this`: bundlers take a file that uses it at the top for CommonJS.
  var global = typeof globalThis !== "undefined" ? globalThis : typeof self !== "undefined" ? self : window;
  global.TovaskLauncher = Object.freeze({
    MIME_TYPE: MIME_TYPE,
    detect: detect,
    open: open,
    TovaskLauncherError: TovaskLauncherError
  });
})();
