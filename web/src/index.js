// The Tovask launcher page helper: drives the launcher through the browser
// plug-in where the browser has it, and through the Tovask launcher extension
// otherwise, with promises and errors a page can switch on. See
// docs/page-developers-guide.md.
import { optionsProblem } from "./calls.js";
import { abortedError, badArguments, reasonError, TovaskLauncherError } from "./errors.js";
import { extensionMark, openExtension } from "./extension-route.js";
import { hasPlugin, MIME_TYPE, openPlugin } from "./plugin-route.js";

var DEFAULT_TIMEOUT_MS = 5000;

export { MIME_TYPE, TovaskLauncherError };

// Which routes this browser offers this page; opens nothing.
export function routes() {
  return { plugin: hasPlugin(), extension: extensionMark() !== null };
}

export function detect() {
  return hasPlugin() || extensionMark() !== null;
}

export function open(container, options) {
  return new Promise(function (resolve, reject) {
    var timeout = options && options.timeout !== undefined ? options.timeout : DEFAULT_TIMEOUT_MS;
    var signal = options && options.signal !== undefined ? options.signal : null;
    if (!container || typeof container.appendChild !== "function") {
      reject(badArguments("open", "open: the container is not a DOM element"));
      return;
    }
    var problem = optionsProblem(timeout, signal);
    if (problem) {
      reject(badArguments("open", problem));
      return;
    }
    if (signal && signal.aborted) {
      reject(abortedError("open", signal));
      return;
    }
    // The plug-in where the browser has it, the extension otherwise.
    if (hasPlugin()) {
      openPlugin(container, timeout, signal, resolve, reject);
      return;
    }
    var mark = extensionMark();
    if (mark) openExtension(mark, timeout, signal, resolve, reject);
    else reject(reasonError("no-route", "open"));
  });
}
