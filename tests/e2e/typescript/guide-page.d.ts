// What the guide's snippets take as given: the raw object's snippets say that
// `launcher` is a bound element and `box` its container.
declare const launcher: TovaskLauncherElement;
declare const box: HTMLElement;
