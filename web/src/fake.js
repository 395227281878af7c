// A fake of the page helper for a page's own unit tests under node (or any
// engine without a route): the helper's API, with each call's answer set by
// the test and every call that reached the launcher recorded. Its errors are
// the helper's own TovaskLauncherError, made from the same table of reasons,
// so page code sees from the fake what it sees from the helper.
import { MIME_TYPE, TovaskLauncherError } from "@tovask/launcher";
import { argumentProblem, METHODS, optionsProblem } from "./calls.js";
import { closedByOtherSide, closedByPage, closedBySignal, closedPromise } from "./closed.js";
import { abortedMessage, extensionSilence, failedMessage, isReason, REASONS, rejectionParts } from "./rejections.js";

var KINDS = ["not-installed", "not-available", "bad-arguments", "launcher-failed", "aborted"];
// A kind given without a reason gets the likeliest one.
var DEFAULT_REASONS = { "not-installed": "no-route", "not-available": "launcher-missing" };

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

function byReason(reason, method, detail) {
  var parts = rejectionParts(reason, method, detail);
  return new TovaskLauncherError(parts.kind, method, parts.message, undefined, undefined, reason);
}

function aborted(method, cause) {
  return new TovaskLauncherError("aborted", method, abortedMessage(method), undefined, cause);
}

export function createFake() {
  var answers = defaults();
  var calls = [];
  var live = [];

  function rejection(method, outcome, timeout) {
    if (outcome.reason) {
      var detail = outcome.reason === "timeout" && fake.route === "extension" ? extensionSilence(timeout) : undefined;
      return byReason(outcome.reason, method, detail);
    }
    if (outcome.kind === "launcher-failed") {
      return new TovaskLauncherError("launcher-failed", method, failedMessage(method, outcome.status), outcome.status);
    }
    if (outcome.kind === "aborted") return aborted(method, undefined);
    return new TovaskLauncherError(outcome.kind, method, method + ": " + outcome.kind);
  }

  function makeLauncher(signal, onAbort) {
    var ended = null;
    var closed = closedPromise();
    var launcher = {
      route: fake.route,
      closed: closed.promise,
      close: function () {
        end(closedByPage());
      }
    };
    function end(how) {
      if (ended) return;
      ended = how;
      live.splice(live.indexOf(entry), 1);
      if (signal) signal.removeEventListener("abort", onAbort);
      closed.settle(how);
    }
    METHODS.forEach(function (method) {
      launcher[method] = function () {
        var args = Array.prototype.slice.call(arguments);
        var problem = argumentProblem(method, args);
        if (problem) return Promise.reject(new TovaskLauncherError("bad-arguments", method, problem));
        if (ended && ended.by === "signal") return Promise.reject(aborted(method, ended.cause));
        if (ended) return Promise.reject(byReason("connection-lost", method));
        calls.push({ method: method, args: args });
        var outcome = answers[method];
        return "kind" in outcome ? Promise.reject(rejection(method, outcome)) : Promise.resolve(outcome.value);
      };
    });
    var entry = {
      launcher: Object.freeze(launcher),
      abort: function () {
        end(closedBySignal(signal));
      },
      lose: function () {
        end(closedByOtherSide());
      }
    };
    live.push(entry);
    return entry;
  }

  var fake = {
    MIME_TYPE: MIME_TYPE,
    TovaskLauncherError: TovaskLauncherError,
    installed: true,
    route: "plugin",
    detect: function () {
      return fake.installed;
    },
    routes: function () {
      return { plugin: fake.installed && fake.route === "plugin", extension: fake.installed && fake.route === "extension" };
    },
    open: function (container, options) {
      var timeout = options && options.timeout !== undefined ? options.timeout : 5000;
      var signal = options && options.signal !== undefined ? options.signal : null;
      // Any object will do for a container: node has no DOM.
      if (!container || typeof container !== "object") {
        return Promise.reject(new TovaskLauncherError("bad-arguments", "open", "open: the container is not a DOM element"));
      }
      var problem = optionsProblem(timeout, signal);
      if (problem) return Promise.reject(new TovaskLauncherError("bad-arguments", "open", problem));
      if (signal && signal.aborted) return Promise.reject(aborted("open", signal.reason));
      if (!fake.installed) return Promise.reject(byReason("no-route", "open"));
      calls.push({ method: "open", args: [] });
      var outcome = answers.open;
      if ("kind" in outcome) return Promise.reject(rejection("open", outcome, timeout));
      return new Promise(function (resolve, reject) {
        var opened = null;
        function onAbort() {
          if (opened) {
            opened.abort();
          } else {
            signal.removeEventListener("abort", onAbort);
            reject(aborted("open", signal.reason));
          }
        }
        if (signal) signal.addEventListener("abort", onAbort);
        // "pending" leaves the opening to the test's signal, like a browser that never binds.
        if (outcome.value === "pending") return;
        opened = makeLauncher(signal, onAbort);
        resolve(opened.launcher);
      });
    },
    answer: function (call, value) {
      if (!(call in answers)) throw new TypeError("fake.answer: no call " + call);
      answers[call] = { value: value };
    },
    // fail(call, kind[, status]) or fail(call, reason): the reason brings its kind.
    fail: function (call, kindOrReason, status) {
      if (!(call in answers)) throw new TypeError("fake.fail: no call " + call);
      if (isReason(kindOrReason)) {
        answers[call] = { kind: REASONS[kindOrReason].kind, reason: kindOrReason };
      } else if (KINDS.indexOf(kindOrReason) >= 0) {
        answers[call] = { kind: kindOrReason, reason: DEFAULT_REASONS[kindOrReason], status: status };
      } else {
        throw new TypeError("fake.fail: no kind or reason " + kindOrReason);
      }
    },
    // Every open launcher ends as when its host or plug-in goes away.
    loseConnections: function () {
      live.slice().forEach(function (entry) {
        entry.lose();
      });
    },
    reset: function () {
      answers = defaults();
      fake.installed = true;
      fake.route = "plugin";
    },
    get calls() {
      return calls.slice();
    },
    get openCount() {
      return live.length;
    }
  };
  return fake;
}
