// The extension's background against a fake browser: what the page is told for
// each way the host can answer the readiness request or end, what a call's
// answer becomes, the cap of launchers per tab, and the state the popup shows.
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const EXTENSION = path.join(__dirname, "..", "..", "extension");
const EXTENSION_ID = "our-extension-id";
const ORIGIN = "https://www.tovask.com";

function event() {
  const listeners = [];
  return {
    listeners,
    addListener: (f) => listeners.push(f),
    fire: (...args) => listeners.forEach((f) => f(...args)),
  };
}

function port(extra) {
  const p = {
    posted: [],
    disconnected: false,
    onMessage: event(),
    onDisconnect: event(),
    postMessage(message) {
      if (p.disconnected) throw new Error("Attempting to use a disconnected port object");
      p.posted.push(JSON.parse(JSON.stringify(message)));
    },
    disconnect() {
      p.disconnected = true;
    },
  };
  return Object.assign(p, extra);
}

// One background in a fresh context; browser "chromium" or "firefox".
function startBackground(browser, options = {}) {
  const hosts = [];
  const api = {
    runtime: {
      id: EXTENSION_ID,
      lastError: undefined,
      onConnect: event(),
      onConnectExternal: event(),
      onMessage: event(),
      connectNative(name) {
        assert.strictEqual(name, "com.tovask.launcher");
        if (options.noHost) throw new Error("Specified native messaging host not found.");
        const host = port();
        hosts.push(host);
        return host;
      },
    },
    tabs: { onRemoved: event(), onUpdated: event() },
  };
  const timers = [];
  const context = vm.createContext({
    chrome: api,
    console,
    URL,
    Map,
    setTimeout: (f, ms) => timers.push({ f, ms, cancelled: false }),
    clearTimeout: (handle) => {
      if (timers[handle - 1]) timers[handle - 1].cancelled = true;
    },
  });
  const config = fs.readFileSync(path.join(EXTENSION, "config.js.in"), "utf8")
    .replace("@ZURADIDI_EXTENSION_FLAVOUR@", browser)
    .replace("@ZURADIDI_PRODUCT_WEB_DOMAIN@", "tovask.com")
    .replace("@ZURADIDI_ALLOW_HTTP_JS@", "false")
    .replace("@ZURADIDI_NATIVE_HOST_NAME@", "com.tovask.launcher");
  vm.runInContext(config.replace("var TOVASK_CONFIG", "globalThis.TOVASK_CONFIG"), context);
  for (const file of ["site_rules.js", "background.js"]) {
    vm.runInContext(fs.readFileSync(path.join(EXTENSION, file), "utf8"), context, { filename: file });
  }

  const b = {
    api,
    hosts,
    // Runs the timers due within ms, as the browser would once that much time has passed.
    elapse(ms) {
      for (const timer of timers.splice(0)) {
        if (timer.cancelled) continue;
        if (timer.ms <= ms) timer.f();
        else timers.push(timer);
      }
    },
    // A page connection as the browser hands it over.
    connect(sender = { origin: ORIGIN, tab: { id: 7 } }) {
      const page = port({ name: "tovask-launcher", sender: Object.assign({ id: undefined }, sender) });
      if (browser === "chromium") api.runtime.onConnectExternal.fire(page);
      else {
        page.sender.id = EXTENSION_ID;
        api.runtime.onConnect.fire(page);
      }
      return page;
    },
    // Connects and has the host answer the readiness request.
    open(sender) {
      const page = b.connect(sender);
      const host = hosts[hosts.length - 1];
      host.onMessage.fire({ v: 1, id: 0, ready: true });
      return { page, host };
    },
    popupState(tabId, sender = { id: EXTENSION_ID }) {
      let answer;
      api.runtime.onMessage.fire({ tabState: tabId }, sender, (a) => (answer = a));
      return answer && answer.state;
    },
  };
  return b;
}

let checks = 0;
let failures = 0;
function check(label, test) {
  checks++;
  try {
    test();
  } catch (e) {
    failures++;
    console.log("FAIL " + label + ": " + e.message);
  }
}

function closed(reason, kind) {
  return { closed: { kind, reason } };
}
// The page's messages with the human text left out.
function withoutMessages(messages) {
  return messages.map((m) => {
    if (m.closed) return { closed: { kind: m.closed.kind, reason: m.closed.reason } };
    return m;
  });
}

for (const browser of ["chromium", "firefox"]) {
  // The readiness request: what the host says (or does), what the page hears,
  // whether the host is still connected, and what the popup shows.
  const READINESS = [
    ["ready", (h) => h.onMessage.fire({ v: 1, id: 0, ready: true }), [{ ready: true }], true, "idle"],
    ["refused", (h) => h.onMessage.fire({ v: 1, id: 0, error: { kind: "refused", message: "no" } }),
      [closed("page-refused", "refused")], false, "page-refused"],
    ["old host, bad-request",
      (h) => h.onMessage.fire({ v: 1, id: 0, error: { kind: "bad-request", message: "unknown method" } }),
      [closed("host-outdated", "not-available")], false, "host-outdated"],
    ["old host, id null", (h) => h.onMessage.fire({ v: 1, id: null, error: { kind: "bad-request", message: "x" } }),
      [], true, "idle"],
    ["other version", (h) => h.onMessage.fire({ v: 2, id: 0, ready: true }),
      [closed("host-outdated", "not-available")], false, "host-outdated"],
    ["no version", (h) => h.onMessage.fire({ id: 0, ready: true }),
      [closed("host-outdated", "not-available")], false, "host-outdated"],
    ["ready not true", (h) => h.onMessage.fire({ v: 1, id: 0, ready: "yes" }),
      [closed("host-outdated", "not-available")], false, "host-outdated"],
    ["a status instead", (h) => h.onMessage.fire({ v: 1, id: 0, status: 0 }),
      [closed("host-outdated", "not-available")], false, "host-outdated"],
    ["ready and an error", (h) => h.onMessage.fire({ v: 1, id: 0, ready: true, error: { kind: "refused" } }),
      [closed("page-refused", "refused")], false, "page-refused"],
    ["another id first", (h) => {
      h.onMessage.fire({ v: 1, id: 3, ready: true });
      h.onMessage.fire({ v: 1, id: 0, ready: true });
    }, [{ ready: true }], true, "idle"],
    ["not an object", (h) => {
      h.onMessage.fire("ready");
      h.onMessage.fire(null);
    }, [], true, "idle"],
    ["host ends before answering", (h) => h.onDisconnect.fire({ error: { message: "Native host has exited." } }),
      [closed("host-missing", "not-available")], false, "host-missing"],
    ["host ends after ready", (h) => {
      h.onMessage.fire({ v: 1, id: 0, ready: true });
      h.onDisconnect.fire({});
    }, [{ ready: true }, closed("connection-lost", "not-available")], false, "idle"],
  ];
  for (const [label, act, heard, hostConnected, state] of READINESS) {
    check(`${browser}: readiness, ${label}`, () => {
      const b = startBackground(browser);
      const page = b.connect();
      assert.strictEqual(b.hosts.length, 1);
      const host = b.hosts[0];
      assert.deepStrictEqual(host.posted, [{ v: 1, id: 0, origin: ORIGIN, ready: true }]);
      act(host);
      assert.deepStrictEqual(withoutMessages(page.posted), heard);
      assert.strictEqual(page.disconnected, !hostConnected);
      assert.strictEqual(host.disconnected, !hostConnected && label !== "host ends after ready" &&
                         label !== "host ends before answering");
      assert.strictEqual(b.popupState(7), state);
      for (const m of page.posted) if (m.closed) assert.ok(m.closed.message.length > 0);
    });
  }

  // Senders no host is started for.
  const REFUSED_SENDERS = [
    ["no origin, a product URL", { url: "https://www.tovask.com/", tab: { id: 7 } }],
    ["opaque origin of a sandboxed product frame", { origin: "null", url: "https://www.tovask.com/", tab: { id: 7 } }],
    ["foreign origin", { origin: "https://www.example.org", tab: { id: 7 } }],
    ["insecure origin", { origin: "http://www.tovask.com", tab: { id: 7 } }],
  ];
  for (const [label, sender] of REFUSED_SENDERS) {
    check(`${browser}: refused sender, ${label}`, () => {
      const b = startBackground(browser);
      const page = b.connect(sender);
      assert.strictEqual(b.hosts.length, 0);
      assert.deepStrictEqual(withoutMessages(page.posted), [closed("page-refused", "refused")]);
      assert.ok(page.disconnected);
      assert.strictEqual(b.popupState(7), "page-refused");
    });
  }

  check(`${browser}: no host installed`, () => {
    const b = startBackground(browser, { noHost: true });
    const page = b.connect();
    assert.deepStrictEqual(withoutMessages(page.posted), [closed("host-missing", "not-available")]);
    assert.ok(page.disconnected);
    assert.strictEqual(b.popupState(7), "host-missing");
    // The failed open holds no place: four more still fit... and fail alike.
    for (let i = 0; i < 5; i++) {
      assert.strictEqual(b.connect().posted[0].closed.reason, "host-missing");
    }
  });

  // Answers to calls: the host's answer, what the page gets, the popup's state.
  const ANSWERS = [
    [{ status: 0 }, { status: 0 }, "reached"],
    [{ status: 1 }, { status: 1 }, "reached"],
    [{ text: "Grüße" }, { text: "Grüße" }, "reached"],
    [{ error: { kind: "launcher-failed", message: "m", status: -2147024891 } },
      { error: { kind: "launcher-failed", message: "m", status: -2147024891 } }, "reached"],
    [{ error: { kind: "not-available", message: "m" } },
      { error: { kind: "not-available", message: "m", reason: "launcher-missing" } }, "launcher-missing"],
    [{ error: { kind: "bad-arguments", message: "m" } }, { error: { kind: "bad-arguments", message: "m" } }, "idle"],
    [{}, { error: { kind: "bad-request", message: "The launcher's native host gave no result." } }, "idle"],
  ];
  for (const [answer, heard, state] of ANSWERS) {
    check(`${browser}: answer ${JSON.stringify(answer)}`, () => {
      const b = startBackground(browser);
      const { page, host } = b.open();
      page.onMessage.fire({ call: { id: 41, method: "Hello", args: [] } });
      assert.deepStrictEqual(host.posted[1], { v: 1, id: 1, origin: ORIGIN, method: "Hello", args: [] });
      host.onMessage.fire(Object.assign({ v: 1, id: 1 }, answer));
      assert.deepStrictEqual(page.posted, [{ ready: true }, { answer: Object.assign({ id: 41 }, heard) }]);
      assert.strictEqual(b.popupState(7), state);
    });
  }

  check(`${browser}: calls before ready are dropped, the origin is the browser's`, () => {
    const b = startBackground(browser);
    const page = b.connect();
    const host = b.hosts[0];
    page.onMessage.fire({ call: { id: 1, method: "StartGame", args: ["a", "b"] } });
    assert.strictEqual(host.posted.length, 1);
    host.onMessage.fire({ v: 1, id: 0, ready: true });
    page.onMessage.fire({ call: { id: 2, method: "HelloWorld", args: [], origin: "https://evil.org" }, origin: "x" });
    assert.deepStrictEqual(host.posted[1], { v: 1, id: 1, origin: ORIGIN, method: "HelloWorld", args: [] });
    // An answer for an id never asked is dropped.
    host.onMessage.fire({ v: 1, id: 9, status: 0 });
    assert.deepStrictEqual(page.posted, [{ ready: true }]);
  });

  check(`${browser}: four launchers a tab, the fifth and sixth refused without a host`, () => {
    const b = startBackground(browser);
    const opened = [];
    for (let i = 0; i < 4; i++) opened.push(b.open().page);
    const refused = [b.connect(), b.connect()];
    assert.strictEqual(b.hosts.length, 4);
    for (const page of refused) {
      assert.deepStrictEqual(withoutMessages(page.posted), [closed("too-many", "not-available")]);
      assert.ok(page.disconnected);
    }
    // Another tab has its own four.
    b.open({ origin: ORIGIN, tab: { id: 8 } });
    assert.strictEqual(b.hosts.length, 5);
    // Closing one lets the next one open, and ends its host.
    opened[2].onDisconnect.fire(opened[2]);
    assert.ok(b.hosts[2].disconnected);
    const next = b.open();
    assert.strictEqual(b.hosts.length, 6);
    assert.deepStrictEqual(next.page.posted, [{ ready: true }]);
    assert.strictEqual(withoutMessages(b.connect().posted)[0].closed.reason, "too-many");
    // A host that ends, or refuses, gives its place back too.
    b.hosts[0].onDisconnect.fire({});
    const after = b.connect();
    b.hosts[b.hosts.length - 1].onMessage.fire({ v: 1, id: 0, error: { kind: "refused", message: "no" } });
    assert.strictEqual(after.posted[0].closed.reason, "page-refused");
    assert.deepStrictEqual(b.open().page.posted, [{ ready: true }]);
    assert.strictEqual(b.hosts.length, 8);
    // A tab closed while its launchers run still counts them down as they end.
    b.api.tabs.onRemoved.fire(7);
    assert.deepStrictEqual(b.open().page.posted, [{ ready: true }]);
  });

  check(`${browser}: a page closing twice frees one place only`, () => {
    const b = startBackground(browser);
    const pages = [];
    for (let i = 0; i < 4; i++) pages.push(b.open().page);
    pages[0].onDisconnect.fire();
    pages[0].onDisconnect.fire();
    b.hosts[0].onDisconnect.fire({});
    b.open();
    assert.strictEqual(b.connect().posted[0].closed.reason, "too-many");
  });

  // A page that leaves with calls in the launcher: the host keeps its input
  // until they have returned (or the limit has passed), then gets its end and
  // releases the launcher; meanwhile it keeps its place in the tab.
  // calls running, what happens after the page leaves, host disconnected after
  const DRAINS = [
    ["no call running", 0, () => {}, true],
    ["one call, it returns", 1, (b, host) => host.onMessage.fire({ v: 1, id: 1, status: 0 }), true],
    ["two calls, one returns", 2, (b, host) => host.onMessage.fire({ v: 1, id: 1, status: 0 }), false],
    ["two calls, both return", 2, (b, host) => {
      host.onMessage.fire({ v: 1, id: 2, text: "x" });
      host.onMessage.fire({ v: 1, id: 1, error: { kind: "launcher-failed", message: "m", status: -1 } });
    }, true],
    ["one call, an answer never asked for", 1, (b, host) => host.onMessage.fire({ v: 1, id: 7, status: 0 }), false],
    ["one call, still running after 59 s", 1, (b) => b.elapse(59000), false],
    ["one call, still running after 60 s", 1, (b) => b.elapse(60000), true],
    ["one call, the host ends", 1, (b, host) => host.onDisconnect.fire({}), null],
  ];
  for (const [label, calls, after, hostClosed] of DRAINS) {
    check(`${browser}: page leaves, ${label}`, () => {
      const b = startBackground(browser);
      const { page, host } = b.open();
      for (let i = 0; i < calls; i++) page.onMessage.fire({ call: { id: i, method: "StartGame", args: ["a", "b"] } });
      for (let i = 0; i < 3; i++) b.open();
      page.disconnect();
      page.onDisconnect.fire(page);
      assert.strictEqual(host.disconnected, calls === 0);
      after(b, host);
      if (hostClosed !== null) assert.strictEqual(host.disconnected, hostClosed);
      // The page hears nothing more; its place is free once the host is done.
      assert.deepStrictEqual(page.posted, [{ ready: true }]);
      const freed = hostClosed !== false;
      const next = b.connect();
      assert.strictEqual(next.posted.length && next.posted[0].closed ? next.posted[0].closed.reason : "started",
                         freed ? "started" : "too-many");
      // Whatever comes later changes nothing.
      b.elapse(120000);
      host.onMessage.fire({ v: 1, id: 2, status: 0 });
      assert.deepStrictEqual(page.posted, [{ ready: true }]);
    });
  }

  check(`${browser}: the popup's state is forgotten on a new page or a closed tab, and private to us`, () => {
    const b = startBackground(browser);
    const { page, host } = b.open();
    page.onMessage.fire({ call: { id: 1, method: "HelloWorld", args: [] } });
    host.onMessage.fire({ v: 1, id: 1, status: 0 });
    b.connect({ origin: ORIGIN, tab: { id: 8 } });
    b.hosts[1].onDisconnect.fire({});
    assert.strictEqual(b.popupState(7), "reached");
    assert.strictEqual(b.popupState(8), "host-missing");
    assert.strictEqual(b.popupState(9), "idle");
    assert.strictEqual(b.popupState(7, { id: EXTENSION_ID, tab: { id: 7 } }), undefined);
    assert.strictEqual(b.popupState(7, { id: "another-extension" }), undefined);
    b.api.tabs.onUpdated.fire(7, { title: "t" });
    assert.strictEqual(b.popupState(7), "reached");
    b.api.tabs.onUpdated.fire(7, { status: "loading" });
    assert.strictEqual(b.popupState(7), "idle");
    b.api.tabs.onRemoved.fire(8);
    assert.strictEqual(b.popupState(8), "idle");
  });
}

check("a port of another name is turned away", () => {
  const b = startBackground("chromium");
  const other = port({ name: "other", sender: { origin: ORIGIN, tab: { id: 7 } } });
  b.api.runtime.onConnectExternal.fire(other);
  assert.ok(other.disconnected);
  assert.strictEqual(b.hosts.length, 0);
});

check("firefox: a port not from our content script is turned away", () => {
  const b = startBackground("firefox");
  for (const sender of [{ id: "another", origin: ORIGIN, tab: { id: 7 } }, { id: EXTENSION_ID, origin: ORIGIN }]) {
    const other = port({ name: "tovask-launcher", sender });
    b.api.runtime.onConnect.fire(other);
    assert.ok(other.disconnected);
  }
  assert.strictEqual(b.hosts.length, 0);
});

console.log(failures ? `${failures} of ${checks} failed` : `all ${checks} checks passed`);
process.exit(failures ? 1 : 0);
