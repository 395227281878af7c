// Declarations for the classic script tovask-launcher.js imported for its
// effect (import "@tovask/launcher/classic"): it exports nothing, and defines
// the global TovaskLauncher, declared in tovask-launcher-global.d.ts.
/// <reference path="./tovask-launcher-global.d.ts" />
export {};
