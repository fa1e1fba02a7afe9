// Size of a scripted 3-hour captioning session's document (target: the
// full state at most 1.5 MB), beside a floor: the same 3,000 paragraphs
// without any partial or heartbeat writes.
import { bench, describe } from "vitest";
import * as Y from "yjs";
import { captionFragmentOf, sessionMetaOf } from "../live/captioning/captionDoc";

const SECONDS = 3 * 3600;
const PARTIALS = 50_000;
const HEARTBEATS = 2_160;
const PARAGRAPHS = 3_000;
const WORDS = "the lecture continues with a look at how energy moves through the grid and why storage matters".split(
  " ",
);

function sentence(n: number): string {
  const words: string[] = [];
  for (let i = 0; i < 14; i++) words.push(WORDS[(n * 7 + i) % WORDS.length]!);
  return words.join(" ");
}

function session(withMeta: boolean): Y.Doc {
  const doc = new Y.Doc();
  const meta = sessionMetaOf(doc);
  const fragment = captionFragmentOf(doc);
  // Events in time order: partials grow word by word toward the next paragraph.
  const events: [number, () => void][] = [];
  for (let p = 0; p < PARAGRAPHS; p++) {
    const text = sentence(p);
    events.push([
      ((p + 1) * SECONDS) / PARAGRAPHS,
      () => {
        const el = new Y.XmlElement("paragraph");
        el.insert(0, [new Y.XmlText(text)]);
        fragment.insert(fragment.length, [el]);
        if (withMeta) meta.set("partial", "");
      },
    ]);
  }
  if (withMeta) {
    for (let i = 0; i < PARTIALS; i++) {
      const p = Math.floor((i * PARAGRAPHS) / PARTIALS);
      const words = sentence(p).split(" ");
      const shown = words.slice(0, 1 + (i % words.length)).join(" ");
      events.push([(i * SECONDS) / PARTIALS, () => meta.set("partial", shown)]);
    }
    for (let i = 0; i < HEARTBEATS; i++)
      events.push([i * 5, () => meta.set("captionerLastSeen", String(1_760_000_000_000 + i * 5000))]);
  }
  events.sort((a, b) => a[0] - b[0]);
  for (const [, run] of events) run();
  return doc;
}

const full = session(true);
const floor = session(false);
const mb = (bytes: number) => (bytes / 1_000_000).toFixed(3);
console.log(
  `3-hour caption document: ${mb(Y.encodeStateAsUpdate(full).length)} MB (target ≤ 1.5 MB); floor, paragraphs only: ${mb(Y.encodeStateAsUpdate(floor).length)} MB`,
);

describe("3-hour caption document", () => {
  bench("encode the full state", () => void Y.encodeStateAsUpdate(full));
  bench("floor: encode the paragraphs-only state", () => void Y.encodeStateAsUpdate(floor));
});
