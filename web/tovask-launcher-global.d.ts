// Declarations for the classic script tovask-launcher.js: the global
// TovaskLauncher, with the same names as the ES module (tovask-launcher.d.ts).
// For pages that load the script with <script src>, or a bundle that imports
// it for its effect; reference it from any file, module or not:
//   /// <reference path="tovask-launcher-global.d.ts" />
//   /// <reference types="@tovask/launcher/global" />   (from the npm package)
import type * as Helper from "./tovask-launcher.js";

declare global {
  /** The page helper the classic script defines. */
  const TovaskLauncher: typeof Helper;
  /** Its types: TovaskLauncher.Launcher, TovaskLauncher.ErrorKind, ... */
  namespace TovaskLauncher {
    type MethodName = Helper.MethodName;
    type Route = Helper.Route;
    type ErrorKind = Helper.ErrorKind;
    type Reason = Helper.Reason;
    type Routes = Helper.Routes;
    type Closed = Helper.Closed;
    type TovaskLauncherError = Helper.TovaskLauncherError;
    type AbortSignalLike = Helper.AbortSignalLike;
    type OpenOptions = Helper.OpenOptions;
    type Launcher = Helper.Launcher;
  }
}

export {};
