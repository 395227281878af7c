// A launcher's `closed` promise: settles once, with how the launcher ended.
//   { by: "page" }                                   close() was called
//   { by: "signal", cause }                          open()'s signal was aborted
//   { by: "other-side", reason: "connection-lost" }  the host or the plug-in went away
export function closedPromise() {
  var resolveClosed;
  var settled = false;
  var promise = new Promise(function (resolve) {
    resolveClosed = resolve;
  });
  return {
    promise: promise,
    settle: function (how) {
      if (settled) return false;
      settled = true;
      resolveClosed(Object.freeze(how));
      return true;
    }
  };
}

export function closedByPage() {
  return { by: "page" };
}

export function closedBySignal(signal) {
  return { by: "signal", cause: signal.reason };
}

export function closedByOtherSide() {
  return { by: "other-side", reason: "connection-lost" };
}
