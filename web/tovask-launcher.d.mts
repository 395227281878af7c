// Declarations for the ES module tovask-launcher.mjs: the same as for the
// CommonJS module and the classic script, in tovask-launcher.d.ts.
export * from "./tovask-launcher.js";
