// One table of scenarios run against the built helper (under node, with a
// stand-in extension behind chrome.runtime.connect, or a stand-in plug-in
// element) and against its fake: each rejection, and how each launcher ends,
// must be what the table says, from both alike.
//   TOVASK_WEB_PACKAGE=build/linux/web/package node --test tests/web/scenarios.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { pathToFileURL } from "node:url";

const packageDir = process.env.TOVASK_WEB_PACKAGE;
if (!packageDir) throw new Error("set TOVASK_WEB_PACKAGE to the built package's folder (tools/web/build.sh)");
const real = await import(pathToFileURL(path.resolve(packageDir, "tovask-launcher.mjs")).href);
const { createFake } = await import(pathToFileURL(path.resolve(packageDir, "tovask-launcher-fake.mjs")).href);

const MARK = "data-tovask-launcher-extension";
const E_FAIL = -2147467259;
const box = { appendChild() {}, removeChild() {} };

// --- the stand-in extension: what the background sends to the page's port ---
let extension = null;

function installPage(mark) {
  globalThis.document = { documentElement: { getAttribute: (name) => (name === MARK ? mark : null) } };
  globalThis.chrome = {
    runtime: {
      connect(id, options) {
        assert.equal(id, "test-extension-id");
        assert.equal(options.name, "tovask-launcher");
        return extension.connect();
      }
    }
  };
}

function removePage() {
  delete globalThis.document;
  delete globalThis.chrome;
  delete globalThis.navigator;
}

// behaviour(side) runs when the page connects; side.send / side.end act as the extension.
function standInExtension(behaviour) {
  const ports = [];
  return {
    ports,
    connect() {
      const messageListeners = [];
      const disconnectListeners = [];
      const side = {
        sent: [],
        connected: true,
        send(message) {
          // The browser delivers asynchronously, as a copy.
          const copy = JSON.parse(JSON.stringify(message));
          setTimeout(() => side.connected && messageListeners.forEach((l) => l(copy)), 0);
        },
        end(closed) {
          if (closed) side.send({ closed });
          setTimeout(() => {
            if (!side.connected) return;
            side.connected = false;
            disconnectListeners.forEach((l) => l());
          }, 0);
        }
      };
      const port = {
        postMessage(message) {
          if (!side.connected) throw new Error("Attempting to use a disconnected port object");
          side.sent.push(message);
          if (message.call && side.onCall) side.onCall(message.call);
        },
        disconnect() {
          side.connected = false;
        },
        onMessage: { addListener: (l) => messageListeners.push(l) },
        onDisconnect: { addListener: (l) => disconnectListeners.push(l) }
      };
      ports.push(side);
      behaviour(side);
      return port;
    }
  };
}

const ready = (side) => side.send({ ready: true });
const refuse = (reason, kind) => (side) => side.end({ kind, message: "the extension says " + reason, reason });
const silent = () => {};
// Ready; each call answered by answer(call).
const answering = (answer) => (side) => {
  side.onCall = (call) => side.send({ answer: Object.assign({ id: call.id }, answer(call)) });
  ready(side);
};

async function outcome(promise) {
  try {
    return { value: await promise };
  } catch (error) {
    return { error };
  }
}

function describe(error, ErrorClass) {
  assert.ok(error instanceof ErrorClass, "a TovaskLauncherError: " + error);
  assert.ok(error instanceof Error);
  assert.match(error.stack, /^TovaskLauncherError: /);
  return {
    name: error.name,
    kind: error.kind,
    reason: error.reason,
    method: error.method,
    message: error.message,
    status: error.status,
    statusHex: error.statusHex,
    cause: error.cause
  };
}

const leftPage = new Error("left the page");

// Opens, makes the call, and closes the launcher whatever the call did.
async function callOnce(helper, call) {
  const launcher = await helper.open(box);
  try {
    return await call(launcher);
  } finally {
    launcher.close();
  }
}

// name | the extension's behaviour | the fake's set-up | what the page does | the rejection wanted | how it closed
const SCENARIOS = [
  {
    name: "no route", extension: null, fake: (f) => { f.installed = false; },
    run: (h) => h.open(box), want: { kind: "not-installed", reason: "no-route", method: "open" }
  },
  {
    name: "page refused", extension: refuse("page-refused", "refused"), fake: (f) => f.fail("open", "page-refused"),
    run: (h) => h.open(box), want: { kind: "not-available", reason: "page-refused", method: "open" }
  },
  {
    name: "host missing", extension: refuse("host-missing", "not-available"),
    fake: (f) => f.fail("open", "host-missing"),
    run: (h) => h.open(box), want: { kind: "not-available", reason: "host-missing", method: "open" }
  },
  {
    name: "host outdated", extension: refuse("host-outdated", "not-available"),
    fake: (f) => f.fail("open", "host-outdated"),
    run: (h) => h.open(box), want: { kind: "not-available", reason: "host-outdated", method: "open" }
  },
  {
    name: "too many", extension: refuse("too-many", "not-available"), fake: (f) => f.fail("open", "too-many"),
    run: (h) => h.open(box), want: { kind: "not-available", reason: "too-many", method: "open" }
  },
  {
    name: "timeout", extension: silent, fake: (f) => f.fail("open", "timeout"),
    run: (h) => h.open(box, { timeout: 5 }), want: { kind: "not-available", reason: "timeout", method: "open" }
  },
  {
    name: "launcher missing",
    extension: answering(() => ({ error: { kind: "not-available", message: "no launcher", reason: "launcher-missing" } })),
    fake: (f) => f.fail("HelloWorld", "launcher-missing"),
    run: (h) => callOnce(h, (l) => l.HelloWorld()),
    want: { kind: "not-available", reason: "launcher-missing", method: "HelloWorld" }
  },
  {
    name: "launcher failed",
    extension: answering(() => ({ error: { kind: "launcher-failed", message: "failed", status: E_FAIL } })),
    fake: (f) => f.fail("Update", "launcher-failed", E_FAIL),
    run: (h) => callOnce(h, (l) => l.Update()),
    want: { kind: "launcher-failed", method: "Update", status: E_FAIL, statusHex: "0x80004005" }
  },
  {
    name: "connection lost while open", extension: ready,
    fake: () => {},
    run: async (h, lose) => {
      const launcher = await h.open(box);
      lose();
      assert.deepEqual(await launcher.closed, { by: "other-side", reason: "connection-lost" });
      return launcher.StartGame("a", "b");
    },
    want: { kind: "not-available", reason: "connection-lost", method: "StartGame" }
  },
  {
    name: "closed by the page", extension: ready, fake: () => {},
    run: async (h) => {
      const launcher = await h.open(box);
      launcher.close();
      launcher.close();
      assert.deepEqual(await launcher.closed, { by: "page" });
      return launcher.Hello();
    },
    want: { kind: "not-available", reason: "connection-lost", method: "Hello" }
  },
  {
    name: "aborted while opening", extension: silent, fake: (f) => f.answer("open", "pending"),
    run: (h) => {
      const leaving = new AbortController();
      const opening = h.open(box, { signal: leaving.signal });
      leaving.abort(leftPage);
      return opening;
    },
    want: { kind: "aborted", method: "open", cause: leftPage }
  },
  {
    name: "aborted once open", extension: ready, fake: () => {},
    run: async (h) => {
      const leaving = new AbortController();
      const launcher = await h.open(box, { signal: leaving.signal });
      leaving.abort(leftPage);
      assert.deepEqual(await launcher.closed, { by: "signal", cause: leftPage });
      return launcher.Put_AuthenticationTicket("t");
    },
    want: { kind: "aborted", method: "Put_AuthenticationTicket", cause: leftPage }
  },
  {
    name: "bad arguments", extension: ready, fake: () => {},
    run: (h) => callOnce(h, (l) => l.StartGame("only one")),
    want: { kind: "bad-arguments", method: "StartGame" }
  },
  {
    name: "bad timeout", extension: ready, fake: () => {},
    run: (h) => h.open(box, { timeout: "3s" }), want: { kind: "bad-arguments", method: "open" }
  }
];

for (const scenario of SCENARIOS) {
  test("scenario: " + scenario.name + ", the helper and its fake alike", async () => {
    // The helper, through the stand-in extension.
    extension = scenario.extension ? standInExtension(scenario.extension) : null;
    installPage(extension ? "connect test-extension-id" : null);
    let fromHelper;
    try {
      const lose = () => extension.ports.forEach((side) => side.end({
        kind: "not-available", message: "the host ended", reason: "connection-lost"
      }));
      fromHelper = await outcome(scenario.run(real, lose));
    } finally {
      removePage();
    }
    // The fake, set up for the same scenario.
    const fake = createFake();
    fake.route = "extension";
    scenario.fake(fake);
    const fromFake = await outcome(scenario.run(fake, () => fake.loseConnections()));

    assert.ok(fromHelper.error, "the helper rejects, it gave " + fromHelper.value);
    assert.ok(fromFake.error, "the fake rejects, it gave " + fromFake.value);
    const helperSaw = describe(fromHelper.error, real.TovaskLauncherError);
    const fakeSaw = describe(fromFake.error, real.TovaskLauncherError);
    for (const [key, value] of Object.entries(scenario.want)) assert.equal(helperSaw[key], value, key);
    for (const key of ["reason", "status", "statusHex", "cause"]) {
      if (!(key in scenario.want)) assert.equal(helperSaw[key], undefined, key);
    }
    assert.deepEqual(fakeSaw, helperSaw, "the fake rejects as the helper does");
    assert.equal(fake.openCount, 0, "the fake holds no launcher once the scenario ended");
    if (extension) {
      assert.ok(extension.ports.every((side) => !side.connected), "every connection is closed");
    }
  });
}

// What the extension may send that it should not, or that an older extension
// sends: the reason the page gets, from the helper alone.
const EXTENSION_MESSAGES = [
  // closed while opening, as the extension put it -> the reason
  [{ kind: "refused", message: "old extension" }, "page-refused"],
  [{ kind: "not-available", message: "old extension" }, "host-missing"],
  [{ kind: "not-available", message: "x", reason: "timeout" }, "host-missing"],
  [{ kind: "not-available", message: "x", reason: "no-route" }, "host-missing"],
  [{ kind: "not-available", message: "x", reason: "toString" }, "host-missing"],
  [{ kind: "refused", message: "x", reason: ["page-refused"] }, "page-refused"],
  [null, "host-missing"]
];

test("the reason of a connection the extension closes before it is ready", async () => {
  for (const [closed, wanted] of EXTENSION_MESSAGES) {
    extension = standInExtension((side) => side.end(closed));
    installPage("connect test-extension-id");
    try {
      const { error } = await outcome(real.open(box));
      assert.equal(error && error.reason, wanted, JSON.stringify(closed));
      assert.equal(error.kind, "not-available");
    } finally {
      removePage();
    }
  }
});

const ANSWERS = [
  // a call's answer, as the extension put it -> [kind, reason]
  [{ error: { kind: "refused", message: "x" } }, ["not-available", "page-refused"]],
  [{ error: { kind: "not-available", message: "x" } }, ["not-available", "launcher-missing"]],
  [{ error: { kind: "bad-request", message: "x" } }, ["not-available", "host-outdated"]],
  [{ error: { kind: "not-available", reason: "too-many" } }, ["not-available", "too-many"]],
  [{ error: { kind: "launcher-failed", status: 5 } }, ["launcher-failed", undefined]],
  [{ status: -3 }, ["not-available", "host-outdated"]],
  [{ text: "a text for a status call" }, ["not-available", "host-outdated"]],
  [{}, ["not-available", "host-outdated"]]
];

test("the reason of a call's error as the extension reports it", async () => {
  for (const [answer, [kind, reason]] of ANSWERS) {
    extension = standInExtension(answering(() => answer));
    installPage("connect test-extension-id");
    try {
      const launcher = await real.open(box);
      const { error } = await outcome(launcher.StartGame("a", "b"));
      assert.equal(error && error.kind, kind, JSON.stringify(answer));
      assert.equal(error.reason, reason, JSON.stringify(answer));
      if (kind === "launcher-failed") assert.equal(error.status, undefined, "a positive status is no failure status");
      launcher.close();
    } finally {
      removePage();
    }
  }
});

test("a call waiting when the host goes rejects with connection-lost; answers after it are ignored", async () => {
  let side;
  extension = standInExtension((s) => {
    side = s;
    ready(s);
  });
  installPage("connect test-extension-id");
  try {
    const launcher = await real.open(box);
    const waiting = outcome(launcher.StartGame("a", "b"));
    const second = outcome(launcher.Hello());
    side.end({ kind: "not-available", message: "host ended", reason: "connection-lost" });
    for (const { error } of [await waiting, await second]) {
      assert.equal(error.kind, "not-available");
      assert.equal(error.reason, "connection-lost");
    }
    assert.deepEqual(await launcher.closed, { by: "other-side", reason: "connection-lost" });
    // A late answer for a settled call, or one for no call at all, changes nothing.
    assert.equal((await outcome(launcher.Update())).error.reason, "connection-lost");
  } finally {
    removePage();
  }
});

test("routes() answers what is installed, at once and opening nothing", () => {
  const cases = [
    // mark, mimeTypes -> routes
    [null, undefined, { plugin: false, extension: false }],
    ["connect test-extension-id", undefined, { plugin: false, extension: true }],
    ["post", { "application/x-vnd-tovask-launcher": {} }, { plugin: true, extension: true }],
    [null, { "application/x-vnd-tovask-launcher": {} }, { plugin: true, extension: false }],
    ["", { "application/pdf": {} }, { plugin: false, extension: false }]
  ];
  for (const [mark, mimeTypes, wanted] of cases) {
    extension = standInExtension(() => assert.fail("routes() connected"));
    installPage(mark);
    if (mimeTypes) globalThis.navigator = { mimeTypes };
    try {
      assert.deepEqual(real.routes(), wanted, JSON.stringify([mark, mimeTypes]));
      assert.equal(real.detect(), wanted.plugin || wanted.extension);
      assert.equal(extension.ports.length, 0);
    } finally {
      removePage();
    }
  }
  const fake = createFake();
  assert.deepEqual(fake.routes(), { plugin: true, extension: false });
  fake.route = "extension";
  assert.deepEqual(fake.routes(), { plugin: false, extension: true });
  fake.installed = false;
  assert.deepEqual(fake.routes(), { plugin: false, extension: false });
});

// --- the plug-in route under a stand-in DOM: an element the "plug-in" binds or not ---
function installPluginPage(bind, rendered) {
  const root = { contains: () => rendered !== "detached" };
  globalThis.navigator = { mimeTypes: { "application/x-vnd-tovask-launcher": {} } };
  globalThis.document = {
    documentElement: { getAttribute: () => null },
    createElement: () => {
      const element = { ownerDocument: { documentElement: root }, setAttribute() {} };
      element.getClientRects = () => (rendered === "hidden" ? [] : [{}]);
      return element;
    }
  };
  return {
    appendChild(element) {
      this.held = element;
      if (bind) bind(element);
    },
    removeChild(element) {
      if (this.held === element) this.held = null;
    }
  };
}

const PLUGIN_CASES = [
  // name | what the stand-in plug-in does | open timeout | [kind, reason] of the call or of open
  ["inert element", null, "rendered", ["not-available", "launcher-missing", "open"]],
  ["hidden container", null, "hidden", ["not-available", "timeout", "open"]],
  ["detached container", null, "detached", ["not-available", "timeout", "open"]],
  ["instance lost its launcher", (e) => { e.HelloWorld = () => -1; }, "rendered",
   ["not-available", "connection-lost", "HelloWorld"]],
  ["object invalidated", (e) => { e.HelloWorld = () => { throw new Error("NPObject deleted"); }; }, "rendered",
   ["not-available", "connection-lost", "HelloWorld"]],
  ["launcher fails", (e) => { e.HelloWorld = () => E_FAIL; }, "rendered", ["launcher-failed", undefined, "HelloWorld"]]
];

test("the plug-in route's reasons", async () => {
  for (const [name, bind, rendered, [kind, reason, method]] of PLUGIN_CASES) {
    const container = installPluginPage(bind, rendered);
    try {
      const opened = await outcome(real.open(container, { timeout: 5 }));
      let error = opened.error;
      if (!error) {
        assert.equal(opened.value.route, "plugin");
        error = (await outcome(opened.value.HelloWorld())).error;
        const closed = await Promise.race([opened.value.closed, Promise.resolve("open")]);
        assert.deepEqual(closed, reason === "connection-lost" ? { by: "other-side", reason } : "open", name);
        opened.value.close();
      }
      assert.equal(error && error.kind, kind, name);
      assert.equal(error.reason, reason, name);
      assert.equal(error.method, method, name);
      assert.equal(container.held, null, name + ": no element left in the container");
    } finally {
      removePage();
    }
  }
});
