import { afterEach, describe, expect, it, vi } from "vitest";
import { Editor } from "@tiptap/core";
import { noteSchemaExtensions } from "./schema";
import { stripPastedColour } from "./pasteFilter";
import { parseSeedDocument } from "./seed";
import { actOnLink, classifyLinkOpen, linkDomHandlers, linkTargetForClick } from "./links";

const editors: Editor[] = [];
function editorWith(content: string, editable = true) {
  const e = new Editor({ extensions: noteSchemaExtensions(), content, editable });
  editors.push(e);
  return e;
}
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
});

describe("stored schema: HTML → JSON → HTML", () => {
  // [input, expected first node JSON (partial), expected HTML]
  const cases: [string, string, Record<string, unknown>, string][] = [
    [
      "paragraph with alignment",
      '<p style="text-align: center">a</p>',
      { type: "paragraph", attrs: { textAlign: "center" } },
      '<p style="text-align: center;">a</p>',
    ],
    ["heading level 4", "<h4>a</h4>", { type: "heading", attrs: { level: 4, textAlign: null } }, "<h4>a</h4>"],
    [
      "ordered list from 1 writes no start",
      "<ol><li><p>a</p></li></ol>",
      { type: "orderedList", attrs: { start: 1, type: null } },
      "<ol><li><p>a</p></li></ol>",
    ],
    [
      "ordered list from 3 keeps start",
      '<ol start="3"><li><p>a</p></li></ol>',
      { type: "orderedList", attrs: { start: 3, type: null } },
      '<ol start="3"><li><p>a</p></li></ol>',
    ],
    [
      "task item",
      '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>a</p></li></ul>',
      { type: "taskList" },
      '<ul data-type="taskList"><li data-checked="true" data-type="taskItem"><label><input type="checkbox" checked="checked"><span></span></label><div><p>a</p></div></li></ul>',
    ],
    [
      "code block with language",
      '<pre><code class="language-js">x</code></pre>',
      { type: "codeBlock", attrs: { language: "js" } },
      '<pre><code class="language-js">x</code></pre>',
    ],
    ["blockquote", "<blockquote><p>q</p></blockquote>", { type: "blockquote" }, "<blockquote><p>q</p></blockquote>"],
    ["horizontal rule", "<hr>", { type: "horizontalRule" }, "<hr>"],
    [
      "inline math",
      '<p><span data-type="inline-math" data-latex="x^2"></span></p>',
      { type: "paragraph" },
      '<p><span data-latex="x^2" data-type="inline-math"></span></p>',
    ],
    [
      "block math",
      '<div data-type="block-math" data-latex="\\sum x"></div>',
      { type: "blockMath", attrs: { latex: "\\sum x" } },
      '<div data-latex="\\sum x" data-type="block-math"></div>',
    ],
    [
      "image with data URL",
      '<img src="data:image/png;base64,AAAA" alt="A chart">',
      {
        type: "image",
        attrs: { src: "data:image/png;base64,AAAA", alt: "A chart", title: null, width: null, height: null },
      },
      '<img src="data:image/png;base64,AAAA" alt="A chart">',
    ],
    [
      "image without alt gets empty alt",
      '<img src="https://x.test/a.png">',
      { type: "image", attrs: { alt: "" } },
      '<img src="https://x.test/a.png" alt="">',
    ],
  ];
  it.each(cases)("%s", (_name, html, first, out) => {
    const e = editorWith(html);
    expect(e.getJSON().content?.[0]).toMatchObject(first);
    expect(e.getHTML()).toBe(out);
    // And back: the HTML it writes reads as the same document.
    expect(editorWith(e.getHTML()).getJSON()).toEqual(e.getJSON());
  });

  const marks: [string, string, unknown, string][] = [
    ["bold", "<strong>a</strong>", [{ type: "bold" }], "<strong>a</strong>"],
    ["italic", "<em>a</em>", [{ type: "italic" }], "<em>a</em>"],
    ["underline", "<u>a</u>", [{ type: "underline" }], "<u>a</u>"],
    ["strike", "<s>a</s>", [{ type: "strike" }], "<s>a</s>"],
    ["code", "<code>a</code>", [{ type: "code" }], "<code>a</code>"],
    ["subscript", "<sub>a</sub>", [{ type: "subscript" }], "<sub>a</sub>"],
    ["superscript", "<sup>a</sup>", [{ type: "superscript" }], "<sup>a</sup>"],
    [
      "link",
      '<a href="https://x.test">a</a>',
      [
        {
          type: "link",
          attrs: {
            href: "https://x.test",
            target: "_blank",
            rel: "noopener noreferrer nofollow",
            class: "text-primary underline cursor-pointer",
            title: null,
          },
        },
      ],
      '<a target="_blank" rel="noopener noreferrer nofollow" class="text-primary underline cursor-pointer" href="https://x.test">a</a>',
    ],
    [
      "refused link scheme keeps an empty href",
      '<a href="javascript:alert(1)">a</a>',
      undefined,
      '<a target="_blank" rel="noopener noreferrer nofollow" class="text-primary underline cursor-pointer" href="">a</a>',
    ],
    [
      "highlight with colour",
      '<mark data-color="var(--color-highlight-yellow)">a</mark>',
      [{ type: "highlight", attrs: { color: "var(--color-highlight-yellow)" } }],
      '<mark data-color="var(--color-highlight-yellow)" style="background-color: var(--color-highlight-yellow); color: inherit;">a</mark>',
    ],
    ["bare highlight", "<mark>a</mark>", [{ type: "highlight", attrs: { color: null } }], "<mark>a</mark>"],
    [
      "textStyle",
      '<span style="color: var(--color-editor-text-red); font-size: 12pt; font-family: Georgia">a</span>',
      [
        {
          type: "textStyle",
          attrs: { color: "var(--color-editor-text-red)", fontSize: "12pt", fontFamily: "Georgia" },
        },
      ],
      '<span style="color: var(--color-editor-text-red); font-family: Georgia; font-size: 12pt;">a</span>',
    ],
  ];
  it.each(marks)("mark %s", (_name, inner, want, out) => {
    const e = editorWith(`<p>${inner}</p>`);
    const text = e.getJSON().content?.[0]?.content?.[0];
    if (want) expect(text?.marks).toEqual(want);
    expect(e.getHTML()).toBe(`<p>${out}</p>`);
  });

  it("keeps only the schema of hostile HTML", () => {
    const e = editorWith(
      '<p onclick="x()">hi<script>alert(1)</script><blink>there</blink><iframe src="https://x.test"></iframe></p>',
    );
    expect(e.getHTML()).toBe("<p>hithere</p>");
  });
});

describe("stripPastedColour", () => {
  it.each([
    ['<span style="background-color: yellow; color: red">a</span>', '<span style="background-color: yellow;">a</span>'],
    ['<span style="color:red;border-color: blue">a</span>', '<span style="border-color: blue">a</span>'],
    ['<span style="color: red">a</span>', '<span style="">a</span>'],
    ["<span style='COLOR: red; font-size: 12px'>a</span>", '<span style="font-size: 12px">a</span>'],
    ['<p class="color: red">a</p>', '<p class="color: red">a</p>'],
    // Text that reads like a style attribute is text, not markup.
    ['<p>Set style="color: red" in CSS</p>', '<p>Set style="color: red" in CSS</p>'],
    [
      "<p>Set style=&quot;color: red&quot; in <code>CSS</code></p>",
      "<p>Set style=&quot;color: red&quot; in <code>CSS</code></p>",
    ],
    [
      '<p title=\'style="color: red"\' style="color: blue">Set style="color: red"</p>',
      '<p title="style=&quot;color: red&quot;" style="">Set style="color: red"</p>',
    ],
    ['<tr><td style="color: red; padding: 2px">a</td></tr>', '<tr><td style="padding: 2px">a</td></tr>'],
  ])("%s", (input, out) => expect(stripPastedColour(input)).toBe(out));
});

describe("parseSeedDocument", () => {
  const para = { type: "paragraph", content: [{ type: "text", text: "a" }] };
  it.each<[string, string | null | undefined, unknown]>([
    ["nothing", undefined, null],
    ["blank", "   ", null],
    ["not JSON", "{nope", null],
    ["empty array", "[]", null],
    ["array of nodes", JSON.stringify([para]), { type: "doc", content: [para] }],
    ["doc with empty content", '{"type":"doc","content":[]}', null],
    ["object without type", JSON.stringify({ content: [para] }), { type: "doc", content: [para] }],
    ["doc without content array", '{"type":"doc"}', null],
    ["another type", '{"type":"paragraph","content":[]}', null],
    ["a number", "42", null],
  ])("%s", (_n, text, want) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(parseSeedDocument(text)).toEqual(want);
  });
});

describe("link rules", () => {
  it.each<[string | null, boolean, boolean, string | null]>([
    ["https://a.test", true, false, null],
    ["https://a.test", true, true, "https://a.test"],
    ["https://a.test", false, false, "https://a.test"],
    [null, false, true, null],
  ])("href %s editable %s modifier %s", (href, editable, modifierClick, want) => {
    expect(linkTargetForClick({ href, editable, modifierClick })).toBe(want);
  });

  it.each<[string, boolean, string]>([
    ["https://a.test/x", true, "open"],
    ["http://a.test", false, "open"],
    ["mailto:a@b.test", true, "consume"],
    ["mailto:a@b.test", false, "ignore"],
    ["/relative/path", true, "consume"],
    ["/relative/path", false, "ignore"],
    ["javascript:alert(1)", true, "consume"],
  ])("%s in desktop=%s → %s", (href, desktop, want) => expect(classifyLinkOpen(href, desktop)).toBe(want));

  it("opens without waiting and prevents the default only when handled", () => {
    const opener = vi.fn(() => new Promise<boolean>(() => undefined));
    const open = new Event("click", { cancelable: true });
    expect(actOnLink("https://a.test", open, opener, true)).toBe(true);
    expect(open.defaultPrevented).toBe(true);
    expect(opener).toHaveBeenCalledWith("https://a.test");
    const ignored = new Event("click", { cancelable: true });
    expect(actOnLink("mailto:x@y.test", ignored, opener, false)).toBe(false);
    expect(ignored.defaultPrevented).toBe(false);
  });

  function clickOn(a: HTMLElement, init: MouseEventInit) {
    const ev = new MouseEvent("click", { bubbles: true, cancelable: true, ...init });
    Object.defineProperty(ev, "target", { value: a });
    return ev;
  }
  it.each<[string, boolean, MouseEventInit, boolean, boolean]>([
    ["plain click in an editable editor places the caret", true, { button: 0 }, false, false],
    ["Ctrl+click in an editable editor opens", true, { button: 0, ctrlKey: true }, true, true],
    ["plain click in a read-only editor opens", false, { button: 0 }, true, true],
    ["middle button is left alone", false, { button: 1 }, false, false],
  ])("%s", (_n, editable, init, handled, opened) => {
    const opener = vi.fn();
    const h = linkDomHandlers({ isEditable: () => editable, opener, inDesktop: true, mac: false });
    const a = document.createElement("a");
    a.href = "https://a.test/";
    expect(h.click(null, clickOn(a, init))).toBe(handled);
    expect(opener).toHaveBeenCalledTimes(opened ? 1 : 0);
  });

  it("Enter on a focused link opens it; Enter elsewhere does nothing", () => {
    const opener = vi.fn();
    const h = linkDomHandlers({ isEditable: () => true, opener, inDesktop: true, mac: false });
    const a = document.createElement("a");
    a.setAttribute("href", "https://a.test/");
    document.body.append(a);
    a.tabIndex = 0;
    a.focus();
    const enter = new KeyboardEvent("keydown", { key: "Enter", cancelable: true });
    Object.defineProperty(enter, "target", { value: a });
    expect(h.keydown(null, enter)).toBe(true);
    expect(opener).toHaveBeenCalledWith("https://a.test/");
    const p = document.createElement("p");
    const other = new KeyboardEvent("keydown", { key: "Enter" });
    Object.defineProperty(other, "target", { value: p });
    expect(h.keydown(null, other)).toBe(false);
    a.remove();
  });
});
