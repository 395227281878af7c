/// <reference types="@tovask/launcher/global" />
// A page of a project that installed the packed package: the module by the
// package's name, the classic script for its global, both in one bundle.
// Type-checked under --strict with moduleResolution node16 and bundler, then
// bundled and run in QtWebKit against the plug-in and the reference launcher.
import { detect, open, routes, TovaskLauncherError, type ErrorKind, type Launcher } from "@tovask/launcher";
import "@tovask/launcher/classic";

const problems: string[] = [];
function check(label: string, ok: boolean): void {
  console.log((ok ? "ok   " : "FAIL ") + label);
  if (!ok) problems.push(label);
}

// @ts-expect-error kinds are a closed union: the package's declarations are in force
export const misspelt: ErrorKind = "abort";

function call(launcher: Launcher): Promise<number> {
  return launcher.StartGame("bundle", "module").then((status) => {
    launcher.close();
    return status;
  });
}

const box = document.getElementById("box") as Element;
check("the classic script defined its global in the bundle", typeof TovaskLauncher === "object");
check("detect() of the module and of the global", detect() && TovaskLauncher.detect());
check("routes(): the plug-in, no extension", routes().plugin && !TovaskLauncher.routes().extension);
open(box, { timeout: 3000 })
  .then(call)
  .then((status) => check("StartGame() through the module: " + status, status === 0))
  .then(() => TovaskLauncher.open(box, { timeout: 3000 }))
  .then((launcher) => launcher.HelloWorld().then((status) => { launcher.close(); return status; }))
  .then((status) => check("HelloWorld() through the global: " + status, status === 0))
  .then(() => open(document.createTextNode("no container") as unknown as Element))
  .then(
    () => check("open(a text node) rejects", false),
    (error: unknown) => check("open(a text node): the module's own error, caused by the browser's",
                              error instanceof TovaskLauncherError && error.kind === "bad-arguments" &&
                                error.cause !== undefined))
  .then(() => check("the box is empty", box.childNodes.length === 0))
  .then(
    () => console.log(problems.length ? "VERDICT: FAIL " + problems.join("; ") : "VERDICT: PASS"),
    (error: unknown) => console.log("VERDICT: FAIL " + String(error)));
