/*
 * A fake of the Tovask launcher page helper for a page's own unit tests under
 * node (or any engine without the plug-in): the helper's API, with each call's
 * answer set by the test and every call that reached the launcher recorded.
 * Errors are the real helper's TovaskLauncherError, so page code that checks
 * `instanceof TovaskLauncherError` behaves as it does in a browser.
 *
 *   import { createFake } from "@tovask/launcher/fake";
 *   const fake = createFake();
 *   fake.fail("StartGame", "launcher-failed", -2147467259);
 *   await pageCode(fake);  // page code that takes the helper as a parameter
 *   assert.deepEqual(fake.calls, [...]);
 */
import { MIME_TYPE, TovaskLauncherError } from "./tovask-launcher.mjs";

var STRINGS = { HelloWorld: 0, Hello: 0, StartGame: 2, Get_InstallHost: 0, Update: 0, Put_AuthenticationTicket: 1 };
var KINDS = ["not-installed", "not-available", "bad-arguments", "launcher-failed", "aborted"];

function defaults() {
  return {
    open: { value: "bound" },
    HelloWorld: { value: 0 },
    Hello: { value: "Hello from the fake Tovask launcher" },
    StartGame: { value: 0 },
    Get_InstallHost: { value: "/opt/tovask/launcher" },
    Update: { value: 0 },
    Put_AuthenticationTicket: { value: 0 }
  };
}

function hex32(status) {
  return "0x" + ("00000000" + (status >>> 0).toString(16).toUpperCase()).slice(-8);
}

function argumentProblem(method, args) {
  if (args.length !== STRINGS[method]) return method + " takes " + STRINGS[method] + " string(s), got " + args.length;
  for (var i = 0; i < args.length; i++) {
    if (typeof args[i] !== "string") return method + ": argument " + (i + 1) + " is not a string";
  }
  return null;
}

function isSignal(signal) {
  return !!signal && typeof signal === "object" && typeof signal.aborted === "boolean" &&
    typeof signal.addEventListener === "function" && typeof signal.removeEventListener === "function";
}

export function createFake() {
  var answers = defaults();
  var calls = [];
  var openCount = 0;

  function rejection(call, outcome) {
    var message = call + ": " + outcome.kind + " (fake)" +
      (outcome.status === undefined ? "" : " with status " + hex32(outcome.status));
    return new TovaskLauncherError(outcome.kind, call, message, outcome.status);
  }

  function settleCall(method, args) {
    calls.push({ method: method, args: args });
    var outcome = answers[method];
    return "kind" in outcome ? Promise.reject(rejection(method, outcome)) : Promise.resolve(outcome.value);
  }

  function makeLauncher(signal, onAbort) {
    var state = "open";
    openCount++;
    var launcher = {
      close: function () {
        if (state !== "open") return;
        state = "closed";
        openCount--;
        if (signal) signal.removeEventListener("abort", onAbort);
      }
    };
    Object.keys(STRINGS).forEach(function (method) {
      launcher[method] = function () {
        var args = Array.prototype.slice.call(arguments);
        var problem = argumentProblem(method, args);
        if (problem) return Promise.reject(new TovaskLauncherError("bad-arguments", method, problem + " (fake)"));
        if (state === "aborted") return Promise.reject(rejection(method, { kind: "aborted" }));
        if (state === "closed") return Promise.reject(rejection(method, { kind: "not-available" }));
        return settleCall(method, args);
      };
    });
    return {
      launcher: Object.freeze(launcher),
      abort: function () {
        if (state !== "open") return;
        launcher.close();
        state = "aborted";
      }
    };
  }

  var fake = {
    MIME_TYPE: MIME_TYPE,
    TovaskLauncherError: TovaskLauncherError,
    /** What detect() says, and whether open() finds the plug-in. */
    installed: true,
    detect: function () {
      return fake.installed;
    },
    open: function (container, options) {
      var timeout = options && options.timeout !== undefined ? options.timeout : 5000;
      var signal = options && options.signal !== undefined ? options.signal : null;
      if (!container || typeof container !== "object") {
        return Promise.reject(new TovaskLauncherError("bad-arguments", "open", "open: no container (fake)"));
      }
      if (typeof timeout !== "number" || !(timeout >= 0) || timeout === Infinity) {
        return Promise.reject(new TovaskLauncherError("bad-arguments", "open", "open: bad timeout (fake)"));
      }
      if (signal !== null && !isSignal(signal)) {
        return Promise.reject(new TovaskLauncherError("bad-arguments", "open", "open: bad signal (fake)"));
      }
      if (signal && signal.aborted) return Promise.reject(rejection("open", { kind: "aborted" }));
      if (!fake.installed) return Promise.reject(rejection("open", { kind: "not-installed" }));
      calls.push({ method: "open", args: [] });
      var outcome = answers.open;
      if ("kind" in outcome) return Promise.reject(rejection("open", outcome));
      return new Promise(function (resolve, reject) {
        var opened = null;
        function onAbort() {
          if (opened) {
            opened.abort();
          } else {
            signal.removeEventListener("abort", onAbort);
            reject(rejection("open", { kind: "aborted" }));
          }
        }
        if (signal) signal.addEventListener("abort", onAbort);
        // "pending" leaves the opening to the test's signal, like a browser that never binds.
        if (outcome.value === "pending") return;
        opened = makeLauncher(signal, onAbort);
        resolve(opened.launcher);
      });
    },
    /** Sets what a call resolves to from now on: a status, a text, or for open "bound" or "pending". */
    answer: function (call, value) {
      if (!(call in answers)) throw new TypeError("fake.answer: no call " + call);
      answers[call] = { value: value };
    },
    /** Makes a call reject from now on with kind (and status, for a failing status call). */
    fail: function (call, kind, status) {
      if (!(call in answers)) throw new TypeError("fake.fail: no call " + call);
      if (KINDS.indexOf(kind) < 0) throw new TypeError("fake.fail: no kind " + kind);
      answers[call] = { kind: kind, status: status };
    },
    /** Back to the defaults: bound, status 0, plausible texts; calls kept. */
    reset: function () {
      answers = defaults();
      fake.installed = true;
    },
    /** The calls that reached the launcher, in order: open and the six (arguments as given). */
    get calls() {
      return calls.slice();
    },
    /** Launchers opened and not closed or aborted yet. */
    get openCount() {
      return openCount;
    }
  };
  return fake;
}
