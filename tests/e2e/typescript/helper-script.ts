// A page using the built classic script tovask-launcher.js (the global
// TovaskLauncher): compiles only if web/tovask-launcher-global.d.ts gives what the
// guide promises, and every line marked as an expected error is still an error.
/// <reference path="../../../web/tovask-launcher-global.d.ts" />

function describe(error: unknown): string {
  if (!(error instanceof TovaskLauncher.TovaskLauncherError)) return String(error);
  // Every kind is handled: a fifth kind, or a misspelt one, would not compile.
  switch (error.kind) {
    case "not-installed":
      return "install the plug-in";
    case "not-available":
      return "install or repair the launcher";
    case "bad-arguments":
      return "page bug in " + error.method + ": " + error.message;
    case "launcher-failed":
      return error.method + " failed" + (error.statusHex === undefined ? "" : " with " + error.statusHex);
    case "aborted":
      return "left before " + error.method + ": " + String(error.cause);
    default: {
      const unreachable: never = error.kind;
      return unreachable;
    }
  }
}

async function play(box: HTMLElement, ticket: string): Promise<string> {
  const mime: "application/x-vnd-tovask-launcher" = TovaskLauncher.MIME_TYPE;
  if (!TovaskLauncher.detect()) return "no plug-in for " + mime;
  const leaving = new AbortController();
  const options: TovaskLauncher.OpenOptions = { timeout: 3000, signal: leaving.signal };
  const launcher: TovaskLauncher.Launcher = await TovaskLauncher.open(box, options);
  window.addEventListener("pagehide", () => leaving.abort());
  const route: TovaskLauncher.Route = launcher.route;
  if (route === "extension") console.log("through the extension and its native host");
  try {
    const statuses: number[] = [
      await launcher.HelloWorld(),
      await launcher.Update(),
      await launcher.Put_AuthenticationTicket(ticket),
      await launcher.StartGame("tovask-quest", "--windowed"),
    ];
    const greeting: string = await launcher.Hello();
    const folder: string = await launcher.Get_InstallHost();
    return greeting + " " + folder + " " + statuses.join(",");
  } catch (error) {
    return describe(error);
  } finally {
    launcher.close();
  }
}

async function mistakes(box: HTMLElement): Promise<void> {
  const launcher = await TovaskLauncher.open(box);
  // @ts-expect-error StartGame takes two strings
  await launcher.StartGame("tovask-quest");
  // @ts-expect-error arguments are strings only
  await launcher.StartGame("tovask-quest", 7);
  // @ts-expect-error the ticket is a string
  await launcher.Put_AuthenticationTicket(1234);
  // @ts-expect-error calls without arguments take none
  await launcher.Update("now");
  // @ts-expect-error names are matched by case
  await launcher.helloWorld();
  // @ts-expect-error every call gives a promise, not its result
  const status: number = launcher.HelloWorld();
  // @ts-expect-error a status call gives a number
  const text: string = await launcher.Update();
  // @ts-expect-error the launcher object is no DOM element
  launcher.getAttribute("id");
  // @ts-expect-error the route is read, not written
  launcher.route = "plugin";
  // @ts-expect-error routes are "plugin" and "extension": a misspelling cannot match
  if (launcher.route === "plug-in") console.log("never");
  // @ts-expect-error the timeout is a number of milliseconds
  await TovaskLauncher.open(box, { timeout: "3s" });
  // @ts-expect-error options are named; a misspelt one does not compile
  await TovaskLauncher.open(box, { timout: 3000 });
  // @ts-expect-error open needs a container
  await TovaskLauncher.open();
  // @ts-expect-error the container is an element, not any node
  await TovaskLauncher.open(document);
  // @ts-expect-error a signal is an AbortSignal, not the controller
  await TovaskLauncher.open(box, { signal: new AbortController() });
  try {
    await launcher.Hello();
  } catch (error) {
    if (error instanceof TovaskLauncher.TovaskLauncherError) {
      // @ts-expect-error kinds are a closed set of strings: a misspelling cannot match
      if (error.kind === "not-avialable") console.log("never");
      // @ts-expect-error the status may be missing
      const code: number = error.status;
      // @ts-expect-error an error is read, not written
      error.kind = "launcher-failed";
      console.log(code);
    }
  }
  // @ts-expect-error errors come from the helper only
  new TovaskLauncher.TovaskLauncherError();
  console.log(status, text);
}

// What a page tells the player, one sentence per reason: a ninth reason, or a
// misspelt one, would not compile.
function sentence(reason: TovaskLauncher.Reason): string {
  switch (reason) {
    case "no-route": return "Install the Tovask launcher extension to play from this browser.";
    case "host-missing": return "Install the Tovask launcher, then reload this page.";
    case "host-outdated": return "Update the Tovask launcher, then reload this page.";
    case "launcher-missing": return "Install or repair the Tovask launcher.";
    case "page-refused": return "Open the game from tovask.com.";
    case "timeout": return "The launcher did not answer; try again.";
    case "connection-lost": return "The launcher stopped; reload this page.";
    case "too-many": return "Close the game's other tabs and try again.";
    default: {
      const unreachable: never = reason;
      return unreachable;
    }
  }
}

async function reasons(box: HTMLElement): Promise<string> {
  const offered: TovaskLauncher.Routes = TovaskLauncher.routes();
  if (!offered.plugin && !offered.extension) return sentence("no-route");
  // @ts-expect-error routes() answers at once: no promise
  await TovaskLauncher.routes().then(() => 0);
  // @ts-expect-error the routes are read, not written
  offered.plugin = true;
  try {
    const launcher = await TovaskLauncher.open(box);
    const closed: TovaskLauncher.Closed = await launcher.closed;
    if (closed.by === "other-side") return sentence(closed.reason);
    // @ts-expect-error only a launcher closed by the other side has a reason
    console.log(closed.reason);
    if (closed.by === "signal") return "left: " + String(closed.cause);
    // @ts-expect-error closed is read, not written
    launcher.closed = Promise.resolve({ by: "page" });
    return "closed by the page";
  } catch (error) {
    if (!(error instanceof TovaskLauncher.TovaskLauncherError)) throw error;
    // @ts-expect-error the reason may be missing (kinds other than not-installed and not-available)
    const always: TovaskLauncher.Reason = error.reason;
    // @ts-expect-error reasons are a closed set of strings: a misspelling cannot match
    if (error.reason === "host-gone") console.log(always);
    return error.reason === undefined ? error.kind : sentence(error.reason);
  }
}

console.log(play, mistakes, reasons);
