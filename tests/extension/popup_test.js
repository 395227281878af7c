// The toolbar popup against a fake browser and document: for each state the
// background reports for the current tab, the heading and text a player reads;
// the neutral state for anything else, and no text taken from the answer.
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const EXTENSION = path.join(__dirname, "..", "..", "extension");

function element() {
  return {
    textContent: "",
    attributes: {},
    setAttribute(name, value) {
      this.attributes[name] = String(value);
    },
  };
}

// Runs popup.js with the tabs found and the background's answer; resolves to
// what the popup shows once it has settled.
async function showPopup(found, answer, asked) {
  const elements = { state: element(), title: element(), text: element() };
  const api = {
    tabs: { query: async () => found },
    runtime: {
      sendMessage: async (message) => {
        asked.push(JSON.parse(JSON.stringify(message)));
        if (answer instanceof Error) throw answer;
        return answer;
      },
    },
  };
  const context = vm.createContext({
    chrome: api,
    Promise,
    TOVASK_CONFIG: { domain: "tovask.com" },
    document: { getElementById: (id) => elements[id] },
  });
  vm.runInContext(fs.readFileSync(path.join(EXTENSION, "popup.js"), "utf8"), context, { filename: "popup.js" });
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
  return {
    state: elements.state.attributes["data-state"],
    title: elements.title.textContent,
    text: elements.text.textContent,
  };
}

// state the background reports, state shown, words the text must hold
const STATES = [
  ["reached", "reached", /reached the Tovask launcher/],
  ["host-missing", "host-missing", /helper program .* not installed .* tovask\.com/],
  ["host-outdated", "host-outdated", /older than this extension.*Update/],
  ["launcher-missing", "launcher-missing", /not installed on this computer.*Install it from tovask\.com/],
  ["page-refused", "page-refused", /Only Tovask's own secure pages on tovask\.com/],
  ["idle", "idle", /No page in this tab/],
  ["<b>made up</b>", "idle", /No page in this tab/],
  ["hasOwnProperty", "idle", /No page in this tab/],
  ["__proto__", "idle", /No page in this tab/],
];

(async () => {
  let failures = 0;
  const titles = new Map();
  async function check(label, test) {
    try {
      await test();
    } catch (e) {
      failures++;
      console.log("FAIL " + label + ": " + e.message);
    }
  }
  for (const [reported, shown, words] of STATES) {
    await check("state " + reported, async () => {
      const asked = [];
      const seen = await showPopup([{ id: 12, active: true }], { state: reported }, asked);
      assert.deepStrictEqual(asked, [{ tabState: 12 }]);
      assert.strictEqual(seen.state, shown);
      assert.match(seen.text, words);
      assert.ok(seen.title.length > 0 && !seen.title.includes("<"));
      if (shown === reported) {
        assert.ok(!titles.has(seen.title) || titles.get(seen.title) === shown, "two states share a heading");
        titles.set(seen.title, shown);
      }
    });
  }
  // Nothing to ask about, or no answer: the neutral state.
  const QUIET = [
    ["no tab", [], { state: "reached" }, 0],
    ["a tab without id", [{}], { state: "reached" }, 0],
    ["no answer", [{ id: 3 }], undefined, 1],
    ["an answer without state", [{ id: 3 }], { text: "reached" }, 1],
    ["the background unreachable", [{ id: 3 }], new Error("Could not establish connection"), 1],
  ];
  for (const [label, found, answer, questions] of QUIET) {
    await check(label, async () => {
      const asked = [];
      const seen = await showPopup(found, answer, asked);
      assert.strictEqual(asked.length, questions);
      assert.strictEqual(seen.state, "idle");
      assert.match(seen.text, /No page in this tab/);
    });
  }
  const checks = STATES.length + QUIET.length;
  console.log(failures ? `${failures} of ${checks} failed` : `all ${checks} checks passed`);
  process.exit(failures ? 1 : 0);
})();
