// The launcher's six calls, what each takes, and the checks made before any of
// them reaches a route.

// The plug-in's fixed answers of its text calls when the launcher fails.
export var FAILURE_TEXTS = {
  Hello: "ITovaskLauncher->Hello() Error occured !",
  Get_InstallHost: "ITovaskLauncher->get_InstallHost() Error occured !"
};

// Each call spelled out: a method taken off the bound element cannot be called.
export var CALLS = {
  HelloWorld: { strings: 0, invoke: function (e) { return e.HelloWorld(); } },
  Hello: { strings: 0, invoke: function (e) { return e.Hello(); } },
  StartGame: { strings: 2, invoke: function (e, a) { return e.StartGame(a[0], a[1]); } },
  Get_InstallHost: { strings: 0, invoke: function (e) { return e.Get_InstallHost(); } },
  Update: { strings: 0, invoke: function (e) { return e.Update(); } },
  Put_AuthenticationTicket: { strings: 1, invoke: function (e, a) { return e.Put_AuthenticationTicket(a[0]); } }
};

export var METHODS = ["HelloWorld", "Hello", "StartGame", "Get_InstallHost", "Update", "Put_AuthenticationTicket"];

export function isTextCall(method) {
  return FAILURE_TEXTS.hasOwnProperty(method);
}

// Checked before the call, so a refusal is never mistaken for a missing launcher.
export function argumentProblem(method, args) {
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

// Any object with aborted and addEventListener will do: engines that still load
// plug-ins may have no AbortController.
export function isSignal(signal) {
  return !!signal && typeof signal === "object" && typeof signal.aborted === "boolean" &&
    typeof signal.addEventListener === "function" && typeof signal.removeEventListener === "function";
}

// The problem with open()'s options, or null.
export function optionsProblem(timeout, signal) {
  if (typeof timeout !== "number" || !(timeout >= 0) || timeout === Infinity) {
    return "open: options.timeout is not a number of milliseconds";
  }
  if (signal !== null && !isSignal(signal)) return "open: options.signal is not an AbortSignal";
  return null;
}
