// The six calls of an opened launcher, as both routes give them: each checks
// its arguments first, so a page's mistake never reaches a route.
import { CALLS, argumentProblem } from "./calls.js";
import { badArguments } from "./errors.js";

// route(method, args, resolve, reject) makes a call whose arguments are fine.
export function bindCalls(launcher, route) {
  Object.keys(CALLS).forEach(function (method) {
    launcher[method] = function () {
      var args = Array.prototype.slice.call(arguments);
      return new Promise(function (resolve, reject) {
        var problem = argumentProblem(method, args);
        if (problem) reject(badArguments(method, problem));
        else route(method, args, resolve, reject);
      });
    };
  });
}
