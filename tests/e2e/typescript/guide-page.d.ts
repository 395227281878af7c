// What the guide's snippets take as given: the raw object's snippets say that
// `launcher` is a bound element and `box` its container.
declare const launcher: TovaskLauncherElement;
declare const box: HTMLElement;

// The little of node's test runner the fake's snippet uses (node's own types
// are not installed here).
declare module "node:test" {
  export function test(name: string, body: () => Promise<void> | void): void;
}
declare module "node:assert/strict" {
  const assert: {
    equal(actual: unknown, expected: unknown, message?: string): void;
    deepEqual(actual: unknown, expected: unknown, message?: string): void;
    rejects(promise: Promise<unknown>, expected?: object, message?: string): Promise<void>;
  };
  export default assert;
}
