// Compiles only if web/tovask-launcher-object.d.ts says what the pages rely on,
// and every line marked as an expected error is still an error.
/// <reference path="../../../web/tovask-launcher-object.d.ts" />

const mime: TovaskLauncherMimeType = "application/x-vnd-tovask-launcher";
const installed: boolean = !!navigator.mimeTypes.namedItem(mime);
const element = document.getElementById("launcher");
const bound = !!element && typeof (element as unknown as { HelloWorld?: unknown }).HelloWorld === "function";
const launcher = element as unknown as TovaskLauncherElement;

const answer: 42 = launcher();
const alsoAnswer: 42 = launcher("anything", 1);
const statuses: TovaskStatus[] = [
  launcher.HelloWorld(),
  launcher.Update(),
  launcher.StartGame("tovask-quest", "--windowed"),
  launcher.Put_AuthenticationTicket("ticket"),
];
const hello: string | -1 = launcher.Hello();
const host: string | -1 = launcher.Get_InstallHost();
const failedHello: boolean = hello === ("ITovaskLauncher->Hello() Error occured !" as TovaskHelloError);
const failedHost: boolean = host === ("ITovaskLauncher->get_InstallHost() Error occured !" as TovaskInstallHostError);
// The DOM stays reachable through the prototypes.
const id: string | null = Element.prototype.getAttribute.call(launcher, "id");

// @ts-expect-error StartGame takes two strings
launcher.StartGame("tovask-quest");
// @ts-expect-error StartGame takes strings only
launcher.StartGame("tovask-quest", 7);
// @ts-expect-error the ticket is a string
launcher.Put_AuthenticationTicket(1234);
// @ts-expect-error names are matched by case
launcher.helloWorld();
// @ts-expect-error the launcher's own C++ name is not the script's
launcher.get_InstallHost();
// @ts-expect-error a status is a number, not a text
const notText: string = launcher.Update();
// @ts-expect-error a text call may give -1 or the error text: not a plain string
const onlyText: string = launcher.Hello();
// @ts-expect-error calling the object gives 42 only
const notOther: 41 = launcher();
// @ts-expect-error the bound object hides the element's DOM members
launcher.getAttribute("id");
// @ts-expect-error the bound object hides the element's DOM members
const parentOfIt = launcher.parentNode;
// @ts-expect-error the bound object hides the element's DOM members
launcher.style.width = "1px";
// @ts-expect-error the bound object hides the element's DOM members
launcher.addEventListener("click", () => undefined);
// @ts-expect-error an element is not a launcher object without an explicit double assertion
const direct: TovaskLauncherElement = document.getElementById("launcher");

console.log(installed, bound, answer, alsoAnswer, statuses, failedHello, failedHost, id, notText, onlyText, notOther,
            parentOfIt, direct);
