// Declarations for the plug-in's own scriptable object (MIME type
// "application/x-vnd-tovask-launcher"): the <object> or <embed> element itself
// once the plug-in has bound it. Pages using the helper (tovask-launcher.js)
// never touch it; see docs/page-developers-guide.md, "The raw object".
// A global script declaration: reference it with
//   /// <reference path="tovask-launcher-object.d.ts" />

/** The MIME type to embed and to look up in navigator.mimeTypes. */
type TovaskLauncherMimeType = "application/x-vnd-tovask-launcher";

/**
 * A method's status: the launcher's HRESULT as a signed 32-bit integer
 * (0 = S_OK, 1 = S_FALSE, negative = failure, e.g. -2147467259 = 0x80004005
 * E_FAIL), or -1 when the plug-in did not carry the call out (wrong argument
 * count or type, or no launcher).
 */
type TovaskStatus = number;

/** What Hello() gives when the launcher fails. */
type TovaskHelloError = "ITovaskLauncher->Hello() Error occured !";

/** What Get_InstallHost() gives when the launcher fails. */
type TovaskInstallHostError = "ITovaskLauncher->get_InstallHost() Error occured !";

/**
 * The bound element: the six methods and nothing else. The plug-in answers
 * every name as a method, so the element's own DOM members (id, style,
 * parentNode, getAttribute, addEventListener, toString ...) read as plug-in
 * methods that throw; they are left out here so that using one does not
 * compile. Reach the DOM through the element's container, or through the
 * prototypes (Element.prototype.getAttribute.call(element, "id")). Names are
 * matched in full and by case; there are no properties.
 *
 * An element is typed as one only by a double assertion, after checking that
 * it is bound:
 *   const element = document.getElementById("launcher");
 *   if (element && typeof (element as any).HelloWorld === "function") {
 *     const launcher = element as unknown as TovaskLauncherElement;
 *   }
 */
interface TovaskLauncherElement {
  /** Calling the object itself: always 42, whatever the arguments. */
  (...ignored: unknown[]): 42;

  /** Asks the launcher to say hello; its status. */
  HelloWorld(): TovaskStatus;

  /** The launcher's greeting (UTF-8 exact, at most 2047 bytes), the error text, or -1 without a launcher. */
  Hello(): string | TovaskHelloError | -1;

  /** Starts a game with two strings (both required, strings only, else -1); the launcher's status. */
  StartGame(first: string, second: string): TovaskStatus;

  /** The launcher's install folder (at most 2047 bytes of UTF-8), the error text, or -1 without a launcher. */
  Get_InstallHost(): string | TovaskInstallHostError | -1;

  /** Asks the launcher to update itself; its status. */
  Update(): TovaskStatus;

  /** Hands the launcher the player's ticket (one string, else -1); the launcher's status. */
  Put_AuthenticationTicket(ticket: string): TovaskStatus;
}
