// The ES module as a Node16-resolving project imports it: by its file name,
// typed by web/tovask-launcher.d.mts.
import { detect, open, TovaskLauncherError, type ErrorKind } from "../../../web/tovask-launcher.mjs";

export async function kindOf(box: Element): Promise<ErrorKind | "bound"> {
  try {
    if (!detect()) return "not-installed";
    (await open(box)).close();
    return "bound";
  } catch (error) {
    if (error instanceof TovaskLauncherError) return error.kind;
    throw error;
  }
}
