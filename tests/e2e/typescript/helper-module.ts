// A page using the built ES module tovask-launcher.mjs: the same names as named
// exports, typed by web/tovask-launcher.d.mts.
import { MIME_TYPE, detect, open, routes, TovaskLauncherError } from "../../../web/tovask-launcher.mjs";
import type { Closed, ErrorKind, Launcher, MethodName, OpenOptions, Reason, Route, Routes } from "../../../web/tovask-launcher.mjs";

const options: OpenOptions = { timeout: 1000 };

export async function run(box: Element): Promise<ErrorKind | Reason | Closed | number> {
  const offered: Routes = routes();
  if (!detect() || !(offered.plugin || offered.extension)) return "not-installed";
  let launcher: Launcher | undefined;
  try {
    launcher = await open(box, options);
    const route: Route = launcher.route;
    console.log("route", route);
    return await launcher.StartGame("tovask-quest", MIME_TYPE);
  } catch (error) {
    if (error instanceof TovaskLauncherError) {
      const method: MethodName | "open" = error.method;
      console.log(method, error.status, error.statusHex, error.message);
      return error.reason ?? error.kind;
    }
    throw error;
  } finally {
    launcher?.close();
  }
}

// @ts-expect-error not one of the kinds
export const wrongKind: ErrorKind = "launcher-failure";
// @ts-expect-error not one of the calls
export const wrongMethod: MethodName = "Get_InstallHOST";
// @ts-expect-error not one of the routes
export const wrongRoute: Route = "native";
// @ts-expect-error not one of the reasons
export const wrongReason: Reason = "no-host";
// @ts-expect-error closed by whom: "page", "signal" or "other-side"
export const wrongClosed: Closed = { by: "host" };
// @ts-expect-error the module exports no default
import helper from "../../../web/tovask-launcher.mjs";
// @ts-expect-error the module has only the classic script's names
import { connect } from "../../../web/tovask-launcher.mjs";
console.log(helper, connect);
