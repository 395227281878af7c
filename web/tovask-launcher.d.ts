// Declarations for the Tovask launcher page helper: the ES module
// tovask-launcher.mjs (named exports). The classic script tovask-launcher.js
// defines the same names on the global TovaskLauncher, declared in
// tovask-launcher-global.d.ts. See docs/page-developers-guide.md.
//
//   import { open, TovaskLauncherError } from "./tovask-launcher.mjs";  // tovask-launcher.d.mts

/** The plug-in's MIME type. */
export declare const MIME_TYPE: "application/x-vnd-tovask-launcher";

/** The six calls of the launcher, by their names. */
export type MethodName = "HelloWorld" | "Hello" | "StartGame" | "Get_InstallHost" | "Update" | "Put_AuthenticationTicket";

/**
 * Why a promise was rejected:
 * - "not-installed": the plug-in is not installed (open() only);
 * - "not-available": no launcher object: the site is not served, the launcher
 *   is not installed, open() timed out, or the launcher was closed;
 * - "bad-arguments": the call's arguments were not what it takes; nothing was called;
 * - "launcher-failed": the launcher was called and failed;
 * - "aborted": options.signal of open() was aborted, while opening or later.
 */
export type ErrorKind = "not-installed" | "not-available" | "bad-arguments" | "launcher-failed" | "aborted";

/** The rejection of every promise the helper gives. */
export declare class TovaskLauncherError extends Error {
  private constructor();
  readonly name: "TovaskLauncherError";
  readonly kind: ErrorKind;
  /** The call that failed, or "open". */
  readonly method: MethodName | "open";
  /**
   * The launcher's status (its HRESULT as a signed 32-bit integer, negative)
   * when a status call failed; undefined otherwise (the two text calls report
   * a failure without a status).
   */
  readonly status: number | undefined;
  /** status as "0x" and 8 upper-case hex digits, e.g. "0x80004005"; undefined without a status. */
  readonly statusHex: string | undefined;
  /** What was caught and wrapped (the browser's exception), or the abort signal's reason. */
  readonly cause?: unknown;
}

/**
 * What open() needs of an abort signal; every AbortSignal is one. Engines
 * without AbortController can hand in an object of their own with these members.
 */
export interface AbortSignalLike {
  readonly aborted: boolean;
  readonly reason?: unknown;
  addEventListener(type: "abort", listener: () => void): void;
  removeEventListener(type: "abort", listener: () => void): void;
}

export interface OpenOptions {
  /** Milliseconds to wait for the plug-in to bind the element; default 5000. */
  timeout?: number;
  /**
   * Aborting it while open() waits rejects with "aborted" and removes the
   * element; aborting it later closes the launcher, whose calls then reject
   * with "aborted".
   */
  signal?: AbortSignal | AbortSignalLike;
}

/**
 * A launcher object: one plug-in element of its own. Each call checks its
 * arguments, then calls the launcher synchronously (the page waits while the
 * launcher works) and settles its promise with the result. Success: a status
 * call gives the launcher's status (0 = S_OK, or positive such as 1 = S_FALSE);
 * a text call gives the text.
 */
export interface Launcher {
  HelloWorld(): Promise<number>;
  /** The launcher's greeting. */
  Hello(): Promise<string>;
  /** Starts a game: two strings, both required. */
  StartGame(first: string, second: string): Promise<number>;
  /** The launcher's install folder. */
  Get_InstallHost(): Promise<string>;
  Update(): Promise<number>;
  /** Hands the launcher the player's authentication ticket. */
  Put_AuthenticationTicket(ticket: string): Promise<number>;
  /**
   * Removes the plug-in element, which releases the launcher. Calls after it
   * reject with "not-available" ("aborted" once options.signal was aborted).
   */
  close(): void;
}

/** Whether the plug-in is installed (its MIME type is known), without embedding anything. */
export declare function detect(): boolean;

/**
 * Adds a plug-in element to container and resolves once the plug-in has bound
 * it. Rejects at once with "not-installed" without the plug-in, with
 * "bad-arguments" for a bad container, timeout or signal or when the container
 * does not take the element, with "aborted" when options.signal is aborted
 * first, and with "not-available" when the element is not bound within
 * options.timeout (the element is then removed; the message says when the
 * container is not rendered). Every rejection is a TovaskLauncherError.
 */
export declare function open(container: Element, options?: OpenOptions): Promise<Launcher>;
