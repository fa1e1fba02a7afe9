import { describe, expect, it, vi } from "vitest";
import * as Y from "yjs";

const { warn } = vi.hoisted(() => ({ warn: vi.fn() }));
vi.mock("@shell/lib/logger", () => ({ createLogger: () => ({ debug: vi.fn(), info: vi.fn(), warn, error: vi.fn() }) }));

import {
  captionDocHasContent,
  captionFragmentOf,
  createSkipWarner,
  guestEntrySchema,
  guestRegistryOf,
  isCaptionDocEmpty,
  isCaptionerPresent,
  readRegistry,
  readSessionMeta,
  sessionMetaOf,
} from "./captionDoc";

type Node = [string, Record<string, string>?, ...(Node | string | [string, Record<string, unknown>])[]];

/** Builds the fragment from a compact tree: elements, plain text, or [text, marks]. */
function fragmentOf(children: (Node | string)[]): Y.XmlFragment {
  const doc = new Y.Doc();
  const fragment = captionFragmentOf(doc);
  const build = (spec: Node | string | [string, Record<string, unknown>]): Y.XmlElement | Y.XmlText => {
    if (typeof spec === "string") return new Y.XmlText(spec);
    if (spec.length === 2 && typeof spec[1] === "object" && !Array.isArray(spec[1]) && "bold" in spec[1]) {
      const t = new Y.XmlText();
      // Inserted after integration below.
      (t as unknown as { pending: unknown }).pending = spec;
      return t;
    }
    const [name, attrs, ...kids] = spec as Node;
    const el = new Y.XmlElement(name);
    for (const [k, v] of Object.entries(attrs ?? {})) el.setAttribute(k, v);
    el.insert(0, kids.map(build));
    return el;
  };
  fragment.insert(0, children.map(build));
  // Marked text has to live in a document before it takes formatting.
  const fill = (node: Y.XmlElement | Y.XmlFragment) => {
    for (const child of node.toArray()) {
      const pending = (child as unknown as { pending?: [string, Record<string, unknown>] }).pending;
      if (child instanceof Y.XmlText && pending) child.insert(0, pending[0], pending[1]);
      if (child instanceof Y.XmlElement) fill(child);
    }
  };
  fill(fragment);
  return fragment;
}

describe("captionDocHasContent", () => {
  it.each<[string, (Node | string)[], boolean]>([
    ["an empty fragment", [], false],
    ["one empty paragraph", [["paragraph"]], false],
    [
      "blank and spaces-only paragraphs",
      [["paragraph"], ["paragraph", {}, "   "], ["paragraph", {}, "\u00a0\t"]],
      false,
    ],
    ["spaces in bold: the mark tags are not text", [["paragraph", {}, ["   ", { bold: true }]]], false],
    ["a word in bold", [["paragraph", {}, ["Hi", { bold: true }]]], true],
    ["a paragraph with text after blank ones", [["paragraph"], ["paragraph", {}, "Welcome"]], true],
    ["an empty heading", [["heading", { level: "1" }]], true],
    ["a hard break inside a paragraph", [["paragraph", {}, ["hardBreak"]]], true],
    ["inline math inside a paragraph", [["paragraph", {}, ["inlineMath", { latex: "x^2" }]]], true],
    ["a block math node", [["blockMath", { latex: "E=mc^2" }]], true],
    ["a list", [["bulletList", {}, ["listItem", {}, ["paragraph"]]]], true],
  ])("%s → %s", (_, tree, expected) => {
    expect(captionDocHasContent(fragmentOf(tree))).toBe(expected);
  });
});

describe("isCaptionDocEmpty", () => {
  const editor = (children: { name: string; size: number }[]) => ({
    state: {
      doc: {
        childCount: children.length,
        firstChild: children[0] ? { type: { name: children[0].name }, content: { size: children[0].size } } : null,
      },
    },
  });
  it.each([
    [[{ name: "paragraph", size: 0 }], true],
    [[{ name: "paragraph", size: 3 }], false],
    [[{ name: "heading", size: 0 }], false],
    [
      [
        { name: "paragraph", size: 0 },
        { name: "paragraph", size: 0 },
      ],
      false,
    ],
  ])("%j → %s", (children, expected) => {
    expect(isCaptionDocEmpty(editor(children))).toBe(expected);
  });
});

describe("session meta and presence", () => {
  it("reads a fresh document as no partial, captioner absent, not ended", () => {
    const doc = new Y.Doc();
    expect(readSessionMeta(doc)).toEqual({ partial: "", captionerLastSeen: "0", sessionEnded: false });
    expect(isCaptionerPresent("0", Date.now())).toBe(false);
  });

  it("takes values of the wrong type as the defaults", () => {
    const doc = new Y.Doc();
    const meta = sessionMetaOf(doc);
    meta.set("partial", 12);
    meta.set("captionerLastSeen", { at: 1 });
    meta.set("sessionEnded", true);
    expect(readSessionMeta(doc)).toEqual({ partial: "", captionerLastSeen: "0", sessionEnded: false });
    meta.set("sessionEnded", "true");
    expect(readSessionMeta(doc).sessionEnded).toBe(true);
  });

  it.each([
    ["100000", 100000 + 11_999, true],
    ["100000", 100000 + 12_000, false],
    ["0", 5, false],
    ["soon", 5, false],
    ["-5", 0, false],
  ])("last seen %s at %i → present %s", (lastSeen, now, present) => {
    expect(isCaptionerPresent(lastSeen, now)).toBe(present);
  });
});

describe("registries read from peers", () => {
  it("skip malformed entries, warn once per key, keep equal times in map order", () => {
    warn.mockReset();
    const doc = new Y.Doc();
    const map = guestRegistryOf(doc);
    map.set("b", { name: "Bea", joinedAt: 5 });
    map.set("__proto__", { name: "Proto", joinedAt: 1 });
    map.set("n", 42);
    map.set("z", null);
    map.set("long", { name: "x".repeat(10_000), joinedAt: 5 });
    map.set("a", { name: "Al", joinedAt: "yesterday" });
    const warner = createSkipWarner("guest registry entry");
    const read = () => readRegistry(map, guestEntrySchema, (e) => e.joinedAt, warner).map((r) => r.uuid);
    expect(read()).toEqual(["__proto__", "b", "long"]);
    expect(read()).toEqual(["__proto__", "b", "long"]);
    expect(warn).toHaveBeenCalledTimes(3);
  });
});
