// A page using the classic script web/tovask-launcher.js (the global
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

console.log(play, mistakes);
