// A unit test's view of the package under node: the fake, typed as the helper.
import * as helper from "@tovask/launcher";
import { createFake, type Helper } from "@tovask/launcher/fake";
import type { Closed, Reason } from "@tovask/launcher";

export async function opensAndAborts(page: Helper): Promise<string> {
  const leaving = new AbortController();
  const launcher = await page.open({} as Element, { signal: leaving.signal });
  leaving.abort();
  const closed: Closed = await launcher.closed;
  try {
    return String(await launcher.Update());
  } catch (error) {
    return error instanceof page.TovaskLauncherError ? error.kind + " after " + closed.by : "other";
  }
}

const real: Helper = helper;
const fake = createFake();
fake.fail("Update", "launcher-failed", -2147467259);
fake.fail("open", "too-many");
fake.answer("Hello", "hi");
// @ts-expect-error a text call answers a text
fake.answer("Hello", 0);
// @ts-expect-error not a reason nor a kind
fake.fail("open", "host-gone");
export const reason: Reason | undefined = new Error() instanceof helper.TovaskLauncherError ? "timeout" : undefined;
console.log(real, opensAndAborts(fake));
