// Why a launcher could not be had or went away: one table, so that the helper
// and its fake reject alike. Pure data and text; the fake bundles its own copy
// and builds the helper's error class from it.

// reason -> the kind it comes with and what the message says after "method: ".
export var REASONS = {
  "no-route": { kind: "not-installed", says: "neither the Tovask launcher plug-in nor the extension is installed" },
  "host-missing": { kind: "not-available", says: "the extension's native host is not installed or does not start" },
  "host-outdated": { kind: "not-available", says: "the extension's native host speaks another protocol version" },
  "launcher-missing": { kind: "not-available", says: "the launcher is not installed or not registered" },
  "page-refused": { kind: "not-available", says: "this page is not served" },
  "timeout": { kind: "not-available", says: "no launcher within the timeout" },
  "connection-lost": { kind: "not-available", says: "the launcher is closed" },
  "too-many": { kind: "not-available", says: "too many launchers: this tab holds as many as it may" }
};

export function isReason(reason) {
  return typeof reason === "string" && REASONS.hasOwnProperty(reason);
}

// The parts of a rejection for reason; detail, when given, follows the table's text.
export function rejectionParts(reason, method, detail) {
  var entry = REASONS[reason];
  return {
    kind: entry.kind,
    reason: reason,
    message: method + ": " + entry.says + (detail ? ": " + detail : "")
  };
}

export function extensionSilence(timeout) {
  return "the extension did not answer within " + timeout + " ms";
}

export function abortedMessage(method) {
  return method === "open" ? "open: aborted" : method + ": the launcher was aborted";
}

export function failedMessage(method, status) {
  return status === undefined ? method + ": the launcher failed" :
    method + ": the launcher failed with status " + hex32(status);
}

export function hex32(status) {
  var digits = (status >>> 0).toString(16).toUpperCase();
  while (digits.length < 8) digits = "0" + digits;
  return "0x" + digits;
}
