// A CommonJS project's unit test of its page code: the package by require, typed
// by its .d.cts declarations; the fake stands in for the helper under node.
import helper = require("@tovask/launcher");
import { createFake, type Helper } from "@tovask/launcher/fake";

export async function whyNot(page: Helper, box: Element): Promise<helper.Reason | "opened"> {
  try {
    (await page.open(box)).close();
    return "opened";
  } catch (error) {
    if (error instanceof page.TovaskLauncherError && error.reason !== undefined) return error.reason;
    throw error;
  }
}

const real: Helper = helper;
const fake = createFake();
fake.fail("open", "host-missing");
const routes: helper.Routes = fake.routes();
// @ts-expect-error reasons are a closed union
export const misspelt: helper.Reason = "host-gone";
console.log(real, routes, whyNot(fake, {} as Element));
