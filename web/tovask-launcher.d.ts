// Declarations for the Tovask launcher page helper: the ES module
// tovask-launcher.mjs and the CommonJS module tovask-launcher.cjs (named
// exports, through tovask-launcher.d.mts and .d.cts). The classic script
// tovask-launcher.js defines the same names on the global TovaskLauncher,
// declared in tovask-launcher-global.d.ts. See docs/page-developers-guide.md.
//
//   import { open, TovaskLauncherError } from "@tovask/launcher";

/** The plug-in's MIME type. */
export declare const MIME_TYPE: "application/x-vnd-tovask-launcher";

/** The six calls of the launcher, by their names. */
export type MethodName = "HelloWorld" | "Hello" | "StartGame" | "Get_InstallHost" | "Update" | "Put_AuthenticationTicket";

/** The way a launcher is reached: the browser plug-in, or the extension and its native host. */
export type Route = "plugin" | "extension";

/**
 * Why a promise was rejected:
 * - "not-installed": neither the plug-in nor the extension is there for this
 *   page (open() only);
 * - "not-available": no launcher: the site is not served, the launcher (or
 *   the extension's native host) is not installed, open() timed out, or the
 *   launcher was closed;
 * - "bad-arguments": the call's arguments were not what it takes; nothing was called;
 * - "launcher-failed": the launcher was called and failed;
 * - "aborted": options.signal of open() was aborted, while opening or later.
 */
export type ErrorKind = "not-installed" | "not-available" | "bad-arguments" | "launcher-failed" | "aborted";

/**
 * Why there is no launcher, on every rejection of kind "not-installed" or
 * "not-available" (the guide has a table per route of which ones it can tell):
 * - "no-route": neither the plug-in nor the extension is there for this page;
 * - "host-missing": the extension is there, its native host is not (or does not start);
 * - "host-outdated": the native host speaks a protocol version the helper does not;
 * - "launcher-missing": the launcher is not installed or not registered (on the
 *   plug-in route also a page the plug-in does not serve: the two look the same there);
 * - "page-refused": this page is not served;
 * - "timeout": nothing answered within options.timeout;
 * - "connection-lost": the launcher is closed: the host or the plug-in went away
 *   while it was open, or the page closed it (launcher.closed tells which);
 * - "too-many": the page already holds as many launchers as it may (four per tab
 *   through the extension).
 */
export type Reason =
  | "no-route"
  | "host-missing"
  | "host-outdated"
  | "launcher-missing"
  | "page-refused"
  | "timeout"
  | "connection-lost"
  | "too-many";

/** Which routes this browser offers this page. */
export interface Routes {
  /** The plug-in is installed (its MIME type is known to the browser). */
  readonly plugin: boolean;
  /** The extension has marked this page (it marks the product's pages only). */
  readonly extension: boolean;
}

/**
 * How a launcher ended, once: closed by the page (close()), by open()'s
 * signal (cause: the signal's reason), or by the other side (the native host
 * or the plug-in went away; reason "connection-lost").
 */
export type Closed =
  | { readonly by: "page" }
  | { readonly by: "signal"; readonly cause: unknown }
  | { readonly by: "other-side"; readonly reason: "connection-lost" };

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
  /** Why, for kinds "not-installed" and "not-available"; undefined for the other kinds. */
  readonly reason?: Reason;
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
  /** Milliseconds to wait for the plug-in to bind the element, or the extension to start its host; default 5000. */
  timeout?: number;
  /**
   * Aborting it while open() waits rejects with "aborted" and removes the
   * element; aborting it later closes the launcher, whose calls then reject
   * with "aborted".
   */
  signal?: AbortSignal | AbortSignalLike;
}

/**
 * A launcher object: one plug-in element, or one connection of the extension
 * to its native host, of its own. Each call checks its arguments, then calls
 * the launcher (through the plug-in synchronously: the page waits while the
 * launcher works; through the extension by a message) and settles its promise
 * with the result. Success: a status call gives the launcher's status
 * (0 = S_OK, or positive such as 1 = S_FALSE); a text call gives the text.
 */
export interface Launcher {
  /** Which way this launcher is reached. */
  readonly route: Route;
  /**
   * Resolves once, when the launcher ends: closed by the page, by the signal,
   * or by the other side. Never rejects. The plug-in route learns that its
   * element went away at the next call.
   */
  readonly closed: Promise<Closed>;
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
   * Removes the plug-in element, or closes the extension's connection, which
   * releases the launcher. Calls after it, and calls of the extension route
   * still waiting for their answer, reject with "not-available", reason
   * "connection-lost" ("aborted" once options.signal was aborted).
   */
  close(): void;
}

/**
 * Whether a route is there: the plug-in is installed (its MIME type is known),
 * or the extension has marked this page (it does so on the product's pages
 * only). Embeds and connects nothing.
 */
export declare function detect(): boolean;

/**
 * Which routes this browser offers this page, at once: a page can ask the
 * player to install the extension before it opens anything.
 */
export declare function routes(): Routes;

/**
 * Opens a launcher through the plug-in where the browser has it: adds a plug-in
 * element to container and resolves once the plug-in has bound it. Otherwise
 * through the extension: resolves once the extension has started its native
 * host for this page (container is checked but takes nothing; a page without
 * a launcher learns so at its first call, "not-available"). Rejects at once
 * with "not-installed" without either route, with
 * "bad-arguments" for a bad container, timeout or signal or when the container
 * does not take the element, with "aborted" when options.signal is aborted
 * first, and with "not-available" when the element is not bound within
 * options.timeout (the element is then removed; the message says when the
 * container is not rendered) or the extension or its host refuses or is
 * missing; error.reason says why. Every rejection is a TovaskLauncherError.
 */
export declare function open(container: Element, options?: OpenOptions): Promise<Launcher>;
