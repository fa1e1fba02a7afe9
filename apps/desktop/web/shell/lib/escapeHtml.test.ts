import { describe, expect, it } from "vitest";
import { escapeHtml } from "./escapeHtml";

describe("escapeHtml", () => {
  it.each([
    ["plain text", "plain text"],
    ["<b>&</b>", "&lt;b&gt;&amp;&lt;/b&gt;"],
    ["&amp;", "&amp;amp;"],
    [`"quoted" and 'single'`, "&quot;quoted&quot; and &#39;single&#39;"],
    ["", ""],
  ])("%j → %j", (input, expected) => {
    expect(escapeHtml(input)).toBe(expected);
  });
});
