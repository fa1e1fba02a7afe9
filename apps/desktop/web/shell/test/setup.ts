import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { notifyManager } from "@tanstack/react-query";
import { afterEach, vi } from "vitest";
import { loadWholeFallback } from "@shell/i18n";

// Pages under test read every group of the fallback, as they do once the app has started.
await loadWholeFallback();

// findBy and waitFor wait this long: the suite runs beside others, on two cores too.
configure({ asyncUtilTimeout: 10_000 });
// And vi.waitFor and vi.waitUntil, whose own default of one second a loaded
// machine overruns (a timeout given at the call still wins).
const { waitFor: viWaitFor, waitUntil: viWaitUntil } = vi;
type WaitOptions = Parameters<typeof viWaitFor>[1];
const loaded = (options: WaitOptions) =>
  typeof options === "number" ? { timeout: options } : { timeout: 10_000, ...options };
vi.waitFor = ((callback, options) => viWaitFor(callback, loaded(options))) as typeof vi.waitFor;
vi.waitUntil = ((callback, options) => viWaitUntil(callback, loaded(options))) as typeof vi.waitUntil;

// jsdom has no layout, so no elementFromPoint; ProseMirror asks it on every
// mousedown in an editor and reads null as "outside any node".
if (typeof document !== "undefined" && !document.elementFromPoint) {
  document.elementFromPoint = () => null;
}
// Nor rectangles of a range: ProseMirror measures the selection's text when
// it scrolls it into view (a caption line appended), and whether the head
// lands in a text node or an element depends on when its DOM last updated.
if (typeof Range !== "undefined" && !Range.prototype.getClientRects) {
  Range.prototype.getClientRects = () =>
    ({ length: 0, item: () => null, [Symbol.iterator]: [][Symbol.iterator] }) as DOMRectList;
  Range.prototype.getBoundingClientRect = () => new DOMRect(0, 0, 0, 0);
}

// The query cache tells its readers on a timer of its own, taken from the real
// clock; here it tells them as soon as the answer is in, so a test with a
// faked clock sees an answer within the step that brought it.
notifyManager.setScheduler(queueMicrotask);

afterEach(() => {
  cleanup();
});
