// The classic script's entry: the helper as the global TovaskLauncher.
import { detect, MIME_TYPE, open, routes, TovaskLauncherError } from "./index.js";

// Not `this`: bundlers take a file that uses it at the top for CommonJS.
var global = typeof globalThis !== "undefined" ? globalThis : typeof self !== "undefined" ? self : window;
global.TovaskLauncher = Object.freeze({
  MIME_TYPE: MIME_TYPE,
  detect: detect,
  routes: routes,
  open: open,
  TovaskLauncherError: TovaskLauncherError
});
