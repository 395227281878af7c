// The one error class every rejection of the helper (and of its fake) is made of.

import { abortedMessage, failedMessage, hex32, rejectionParts } from "./rejections.js";

export function TovaskLauncherError(kind, method, message, status, cause, reason) {
  var stack = new Error(message).stack;
  this.name = "TovaskLauncherError";
  this.message = message;
  this.kind = kind;
  this.method = method;
  this.status = status;
  this.statusHex = status === undefined ? undefined : hex32(status);
  if (reason !== undefined) this.reason = reason;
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

// A rejection of kind not-installed or not-available, with its reason.
export function reasonError(reason, method, detail, cause) {
  var parts = rejectionParts(reason, method, detail);
  return new TovaskLauncherError(parts.kind, method, parts.message, undefined, cause, reason);
}

export function abortedError(method, signal) {
  return new TovaskLauncherError("aborted", method, abortedMessage(method), undefined, signal.reason);
}

export function failedError(method, status) {
  return new TovaskLauncherError("launcher-failed", method, failedMessage(method, status), status);
}

export function badArguments(method, problem, cause) {
  return new TovaskLauncherError("bad-arguments", method, problem, undefined, cause);
}
