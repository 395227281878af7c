// Declarations for the CommonJS module tovask-launcher.cjs: the same as for the
// ES module and the classic script, in tovask-launcher.d.ts.
export * from "./tovask-launcher.js";
