// Declarations for tovask-launcher-fake.mjs and .cjs: a fake of the page helper for a
// page's unit tests under node. See docs/page-developers-guide.md, "Unit
// tests without a browser".
import type { ErrorKind, MethodName, OpenOptions, Launcher, Reason, Route, Routes } from "./tovask-launcher.js";
import { MIME_TYPE, TovaskLauncherError } from "./tovask-launcher.js";

/** The helper's API, as the module exports it: what page code takes to be testable with the fake. */
export interface Helper {
  readonly MIME_TYPE: typeof MIME_TYPE;
  readonly TovaskLauncherError: typeof TovaskLauncherError;
  detect(): boolean;
  routes(): Routes;
  /** The fake takes any object as the container (node has no DOM). */
  open(container: Element, options?: OpenOptions): Promise<Launcher>;
}

/** One call that reached the launcher: open, or one of the six with its arguments. */
export interface FakeCall {
  readonly method: MethodName | "open";
  readonly args: readonly string[];
}

export interface FakeHelper extends Helper {
  /** What detect() says and whether open() finds a route; default true (false: open() rejects, reason "no-route"). */
  installed: boolean;
  /** The route routes() offers and the launchers open() gives from now on; default "plugin". */
  route: Route;
  /** From now on, open() binds at once ("bound", the default) or waits until options.signal aborts ("pending"). */
  answer(call: "open", value: "bound" | "pending"): void;
  /** From now on, a status call resolves to this status (0 or positive). */
  answer(call: "HelloWorld" | "StartGame" | "Update" | "Put_AuthenticationTicket", value: number): void;
  /** From now on, a text call resolves to this text. */
  answer(call: "Hello" | "Get_InstallHost", value: string): void;
  /**
   * From now on, the call rejects with a TovaskLauncherError of this kind (and status, for a status
   * call). "not-available" comes with reason "launcher-missing", "not-installed" with "no-route".
   */
  fail(call: MethodName | "open", kind: ErrorKind, status?: number): void;
  /** From now on, the call rejects as the helper does for this reason (its kind is the reason's). */
  fail(call: MethodName | "open", reason: Reason): void;
  /**
   * Every open launcher ends as when its host or plug-in goes away: its `closed` resolves with
   * { by: "other-side", reason: "connection-lost" } and its calls reject with that reason.
   */
  loseConnections(): void;
  /** Back to the defaults (installed, "plugin", bound, status 0, plausible texts); the calls are kept. */
  reset(): void;
  /** The calls that reached the launcher, in order; calls refused with "bad-arguments" are not among them. */
  readonly calls: readonly FakeCall[];
  /** Launchers opened and not yet closed or aborted: 0 once a page has cleaned up. */
  readonly openCount: number;
}

/** A new fake, with its own answers and record. */
export declare function createFake(): FakeHelper;
