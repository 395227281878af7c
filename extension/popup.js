// The toolbar button's popup: what the page in the current tab last got from
// the launcher, as the background keeps it per tab, in words a player can act on.
(function () {
  "use strict";
  var api = typeof browser === "object" && browser.runtime ? browser : chrome;
  var site = TOVASK_CONFIG.domain;
  var TEXTS = {
    idle: ["Nothing yet",
           "No page in this tab has asked for the Tovask launcher since it was opened."],
    reached: ["Launcher found",
              "This page has reached the Tovask launcher on this computer."],
    "host-missing": ["Launcher helper missing",
                     "This page asked for the Tovask launcher, but the helper program that connects the browser " +
                     "to it is not installed or did not start. Install the Tovask launcher again from " + site + "."],
    "host-outdated": ["Launcher helper out of date",
                      "The helper program that connects the browser to the Tovask launcher is older than this " +
                      "extension. Update the Tovask launcher from " + site + "."],
    "launcher-missing": ["Launcher missing",
                         "This page asked for the Tovask launcher, but it is not installed on this computer or " +
                         "could not start. Install it from " + site + "."],
    "page-refused": ["Not a Tovask page",
                     "Only Tovask's own secure pages on " + site + " may use the launcher; this one may not."]
  };

  function show(state) {
    if (!Object.prototype.hasOwnProperty.call(TEXTS, state)) state = "idle";
    var text = TEXTS[state];
    document.getElementById("state").setAttribute("data-state", state);
    document.getElementById("title").textContent = text[0];
    document.getElementById("text").textContent = text[1];
  }

  show("idle");
  Promise.resolve(api.tabs.query({ active: true, currentWindow: true })).then(function (found) {
    if (!found || !found[0] || typeof found[0].id !== "number") return null;
    return api.runtime.sendMessage({ tabState: found[0].id });
  }).then(function (answer) {
    if (answer && typeof answer.state === "string") show(answer.state);
  }, function () {
    show("idle");
  });
})();
