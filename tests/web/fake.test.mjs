// The page helper's fake (the built tovask-launcher-fake.mjs) under node's
// test runner: what a page developer's unit test relies on.
//   TOVASK_WEB_PACKAGE=build/linux/web/package node --test tests/web/fake.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { pathToFileURL } from "node:url";

const packageDir = process.env.TOVASK_WEB_PACKAGE;
if (!packageDir) throw new Error("set TOVASK_WEB_PACKAGE to the built package's folder (tools/web/build.sh)");
const { createFake } = await import(pathToFileURL(path.resolve(packageDir, "tovask-launcher-fake.mjs")).href);
const real = await import(pathToFileURL(path.resolve(packageDir, "tovask-launcher.mjs")).href);

const box = {};

async function rejectionOf(promise) {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail("resolved, wanted a rejection");
}

function assertError(error, kind, method, status) {
  assert.ok(error instanceof real.TovaskLauncherError, "the real helper's error class");
  assert.ok(error instanceof Error);
  assert.equal(error.kind, kind);
  assert.equal(error.method, method);
  assert.equal(error.status, status);
  assert.equal(error.statusHex, status === undefined ? undefined : "0x" + (status >>> 0).toString(16).toUpperCase());
  assert.match(error.stack, /^TovaskLauncherError: /);
}

test("the fake has the helper's names and error class", () => {
  const fake = createFake();
  for (const name of Object.keys(real)) assert.ok(name in fake, name);
  assert.equal(fake.MIME_TYPE, real.MIME_TYPE);
  assert.equal(fake.TovaskLauncherError, real.TovaskLauncherError);
});

test("by default it is installed, binds, and answers every call; each call is recorded", async () => {
  const fake = createFake();
  assert.equal(fake.detect(), true);
  const launcher = await fake.open(box, { timeout: 100 });
  assert.equal(fake.openCount, 1);
  assert.equal(launcher.route, "plugin");
  assert.equal(await launcher.HelloWorld(), 0);
  assert.equal(await launcher.StartGame("tovask-quest", "--windowed"), 0);
  assert.equal(await launcher.Put_AuthenticationTicket("ticket"), 0);
  assert.equal(await launcher.Update(), 0);
  assert.equal(typeof (await launcher.Hello()), "string");
  assert.equal(typeof (await launcher.Get_InstallHost()), "string");
  launcher.close();
  launcher.close();
  assert.equal(fake.openCount, 0);
  assert.deepEqual(fake.calls.map((c) => [c.method, ...c.args]), [
    ["open"], ["HelloWorld"], ["StartGame", "tovask-quest", "--windowed"], ["Put_AuthenticationTicket", "ticket"],
    ["Update"], ["Hello"], ["Get_InstallHost"]
  ]);
  assertError(await rejectionOf(launcher.HelloWorld()), "not-available", "HelloWorld", undefined);
  assert.equal(fake.calls.length, 7, "a call after close reaches nothing");
});

test("answers and failures set by the test", async (t) => {
  const E_FAIL = -2147467259;
  const cases = [
    // [call, set up, run, resolves to | [kind, status]]
    ["StartGame", (f) => f.answer("StartGame", 1), (l) => l.StartGame("a", "b"), 1],
    ["Hello", (f) => f.answer("Hello", "Grüße 🎮"), (l) => l.Hello(), "Grüße 🎮"],
    ["Get_InstallHost", (f) => f.answer("Get_InstallHost", ""), (l) => l.Get_InstallHost(), ""],
    ["Update", (f) => f.fail("Update", "launcher-failed", E_FAIL), (l) => l.Update(), ["launcher-failed", E_FAIL]],
    ["Hello", (f) => f.fail("Hello", "launcher-failed"), (l) => l.Hello(), ["launcher-failed", undefined]],
    ["HelloWorld", (f) => f.fail("HelloWorld", "not-available"), (l) => l.HelloWorld(), ["not-available", undefined]]
  ];
  for (const [method, setUp, run, want] of cases) {
    await t.test(method + " " + JSON.stringify(want), async () => {
      const fake = createFake();
      setUp(fake);
      const launcher = await fake.open(box);
      if (Array.isArray(want)) {
        assertError(await rejectionOf(run(launcher)), want[0], method, want[1]);
      } else {
        assert.equal(await run(launcher), want);
      }
      assert.equal(fake.calls.at(-1).method, method, "a failing call reached the launcher too");
      fake.reset();
      const textCall = method === "Hello" || method === "Get_InstallHost";
      assert.equal(typeof (await run(launcher)), textCall ? "string" : "number", "reset");
    });
  }
});

test("bad arguments are refused as the helper refuses them, and never recorded", async () => {
  const fake = createFake();
  const launcher = await fake.open(box);
  const bad = [() => launcher.StartGame("a"), () => launcher.StartGame("a", 1), () => launcher.Update("now"),
               () => launcher.Put_AuthenticationTicket(new String("t")), () => launcher.Hello(undefined)];
  for (const call of bad) assert.equal((await rejectionOf(call())).kind, "bad-arguments");
  for (const options of [{ timeout: "3s" }, { timeout: -1 }, { signal: {} }]) {
    assertError(await rejectionOf(fake.open(box, options)), "bad-arguments", "open", undefined);
  }
  assertError(await rejectionOf(fake.open(null)), "bad-arguments", "open", undefined);
  assert.deepEqual(fake.calls.map((c) => c.method), ["open"]);
});

test("not installed, or the open fails", async () => {
  const fake = createFake();
  fake.installed = false;
  assert.equal(fake.detect(), false);
  assertError(await rejectionOf(fake.open(box)), "not-installed", "open", undefined);
  fake.installed = true;
  fake.fail("open", "not-available");
  assertError(await rejectionOf(fake.open(box)), "not-available", "open", undefined);
  assert.equal(fake.openCount, 0);
  assert.throws(() => fake.fail("open", "not-a-kind"), TypeError);
  assert.throws(() => fake.answer("StartGam", 0), TypeError);
});

test("options.signal: before, while opening, and after open", async () => {
  const fake = createFake();
  const early = new AbortController();
  early.abort("gone");
  const before = await rejectionOf(fake.open(box, { signal: early.signal }));
  assertError(before, "aborted", "open", undefined);
  assert.deepEqual(fake.calls, [], "an aborted signal opens nothing");

  fake.answer("open", "pending");
  const opening = new AbortController();
  const pending = fake.open(box, { signal: opening.signal });
  opening.abort();
  assertError(await rejectionOf(pending), "aborted", "open", undefined);
  assert.equal(fake.openCount, 0);

  fake.reset();
  const later = new AbortController();
  const launcher = await fake.open(box, { signal: later.signal });
  assert.equal(fake.openCount, 1);
  later.abort();
  assert.equal(fake.openCount, 0);
  assertError(await rejectionOf(launcher.StartGame("a", "b")), "aborted", "StartGame", undefined);
  launcher.close();
  assert.equal(fake.openCount, 0);
  assert.equal(fake.calls.filter((c) => c.method === "StartGame").length, 0);
});

test("page code under test: the guide's pattern of taking the helper as a parameter", async () => {
  // As a page module would write it.
  async function startGame(helper, container, ticket) {
    if (!helper.detect()) return "install the plug-in";
    const launcher = await helper.open(container);
    try {
      await launcher.Put_AuthenticationTicket(ticket);
      return "started " + (await launcher.StartGame("tovask-quest", "--windowed"));
    } catch (error) {
      if (error instanceof helper.TovaskLauncherError) return error.kind + " " + error.statusHex;
      throw error;
    } finally {
      launcher.close();
    }
  }
  const fake = createFake();
  fake.fail("StartGame", "launcher-failed", -2147024891);
  assert.equal(await startGame(fake, box, "t"), "launcher-failed 0x80070005");
  assert.equal(fake.openCount, 0);
  fake.installed = false;
  assert.equal(await startGame(fake, box, "t"), "install the plug-in");
});

test("the real helper under node: no plug-in, and its errors name themselves", async () => {
  assert.equal(real.detect(), false);
  const error = await rejectionOf(real.open({ appendChild() {} }));
  assertError(error, "not-installed", "open", undefined);
  assert.ok(!error.stack.includes("\nError: "), error.stack);
});

test("the route of the launchers it opens is the test's to set", async () => {
  const fake = createFake();
  fake.route = "extension";
  assert.equal((await fake.open(box)).route, "extension");
  fake.reset();
  assert.equal((await fake.open(box)).route, "plugin");
});
