// Compiles only if docs/tovask-launcher.d.ts says what the pages rely on, and the
// lines marked as expected errors are still errors. Checked by hand (needs npm):
//   npx -y -p typescript@5 tsc --noEmit --strict --lib es2017,dom tests/e2e/typescript/usage.ts
/// <reference path="../../../docs/tovask-launcher.d.ts" />

const mime: TovaskLauncherMimeType = "application/x-vnd-tovask-launcher";
const installed: boolean = !!navigator.mimeTypes.namedItem(mime);
const launcher = document.getElementById("launcher") as TovaskLauncherElement;

const bound: boolean = typeof launcher.HelloWorld === "function";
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

// @ts-expect-error StartGame takes two strings
launcher.StartGame("tovask-quest");
// @ts-expect-error the ticket is a string
launcher.Put_AuthenticationTicket(1234);
// @ts-expect-error names are matched by case
launcher.helloWorld();
// @ts-expect-error a status is a number, not a text
const notText: string = launcher.Update();
// @ts-expect-error calling the object gives 42 only
const notOther: 41 = launcher();

console.log(installed, bound, answer, alsoAnswer, statuses, host, failedHello, notText, notOther);
