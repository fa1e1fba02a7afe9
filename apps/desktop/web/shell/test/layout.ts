// jsdom lays nothing out; windowed lists need a box and row heights to work with.
import { onTestFinished } from "vitest";

/**
 * Every element reports a client height of `box` pixels (as a scroll box would) and
 * an outer height of `row` (as a row would); scrollTo moves scrollTop and reports
 * a scroll. Undone after the test.
 */
export function fakeLayout({ box, row, width = 640 }: { box: number; row: number; width?: number }) {
  const proto = HTMLElement.prototype;
  // Content taller than any list here, so a scroll anywhere is in range.
  const sizes = {
    clientHeight: box,
    clientWidth: width,
    offsetHeight: row,
    offsetWidth: width,
    scrollHeight: 10_000_000,
    scrollWidth: width,
  };
  const saved = new Map(
    Object.keys(sizes).map((k) => [
      k,
      Object.getOwnPropertyDescriptor(Element.prototype, k) ?? Object.getOwnPropertyDescriptor(proto, k),
    ]),
  );
  const rect = proto.getBoundingClientRect;
  const scrollTo = Object.getOwnPropertyDescriptor(proto, "scrollTo");
  proto.scrollTo = function (this: HTMLElement, options?: ScrollToOptions | number) {
    if (typeof options === "object" && options.top !== undefined) this.scrollTop = options.top;
    this.dispatchEvent(new Event("scroll"));
  } as HTMLElement["scrollTo"];
  for (const [k, v] of Object.entries(sizes)) Object.defineProperty(proto, k, { configurable: true, get: () => v });
  proto.getBoundingClientRect = function () {
    return { x: 0, y: 0, top: 0, left: 0, width, height: row, right: width, bottom: row, toJSON: () => ({}) };
  };
  onTestFinished(() => {
    for (const [k, d] of saved) {
      if (d) Object.defineProperty(proto, k, d);
      else delete (proto as unknown as Record<string, unknown>)[k];
    }
    proto.getBoundingClientRect = rect;
    if (scrollTo) Object.defineProperty(proto, "scrollTo", scrollTo);
    else delete (proto as Partial<HTMLElement>).scrollTo;
  });
}
