// A unit test's view of the package under node: the fake, typed as the helper.
import * as helper from "@tovask/launcher";
import { createFake, type Helper } from "@tovask/launcher/fake";

export async function opensAndAborts(page: Helper): Promise<string> {
  const leaving = new AbortController();
  const launcher = await page.open({} as Element, { signal: leaving.signal });
  leaving.abort();
  try {
    return String(await launcher.Update());
  } catch (error) {
    return error instanceof page.TovaskLauncherError ? error.kind : "other";
  }
}

const real: Helper = helper;
const fake = createFake();
fake.fail("Update", "launcher-failed", -2147467259);
fake.answer("Hello", "hi");
// @ts-expect-error a text call answers a text
fake.answer("Hello", 0);
console.log(real, opensAndAborts(fake));
