// Shared by the end-to-end pages: checks that print one line each, and the verdict.
// Loaded first, so that an uncaught error anywhere on the page gives its verdict
// at once instead of leaving the run to its timeout.
window.onerror = function (message, source, line) {
  console.log("VERDICT: FAIL uncaught error: " + message + " at " + source + ":" + line);
};
// Engines that report unhandled rejections (QtWebKit does not: its pages end
// every promise chain in a verdict).
window.addEventListener("unhandledrejection", function (event) {
  console.log("VERDICT: FAIL unhandled rejection: " + event.reason);
});

var MIME_TYPE = "application/x-vnd-tovask-launcher";
var METHODS = ["HelloWorld", "Hello", "StartGame", "Get_InstallHost", "Update", "Put_AuthenticationTicket"];
var problems = [];

function show(value) {
  if (typeof value === "string") return JSON.stringify(value);
  return typeof value === "number" ? String(value) : typeof value + " " + String(value);
}

// Runs call() and compares its result by value and type.
function expectResult(label, call, want) {
  var got;
  try {
    got = call();
  } catch (e) {
    got = "threw " + e;
  }
  var ok = got === want;
  console.log((ok ? "ok   " : "FAIL ") + label + " -> " + show(got) + (ok ? "" : ", wanted " + show(want)));
  if (!ok) problems.push(label);
}

function expectThrows(label, call) {
  var got;
  try {
    got = "returned " + show(call());
  } catch (e) {
    got = null;
  }
  console.log((got === null ? "ok   " : "FAIL ") + label + (got === null ? " throws" : " " + got + ", wanted a throw"));
  if (got !== null) problems.push(label);
}

function expectTrue(label, condition) {
  console.log((condition ? "ok   " : "FAIL ") + label);
  if (!condition) problems.push(label);
}

// An element whose plug-in instance is bound shows every method; an inert or
// refused one shows none and cannot be called.
function expectNoMethods(label, element) {
  for (var i = 0; i < METHODS.length; i++) {
    expectTrue(label + ": no " + METHODS[i], typeof element[METHODS[i]] === "undefined");
  }
  expectTrue(label + ": not callable", typeof element !== "function");
  expectThrows(label + ": HelloWorld() call", function () { return element.HelloWorld(); });
}

function expectMethods(label, element) {
  for (var i = 0; i < METHODS.length; i++) {
    expectTrue(label + ": has " + METHODS[i], typeof element[METHODS[i]] === "function");
  }
}

function verdict() {
  console.log(problems.length ? "VERDICT: FAIL " + problems.join("; ") : "VERDICT: PASS");
}

function makeEmbed(parent, tag) {
  var element = document.createElement(tag || "embed");
  element.setAttribute("type", MIME_TYPE);
  element.setAttribute("width", "1");
  element.setAttribute("height", "1");
  parent.appendChild(element);
  return element;
}
