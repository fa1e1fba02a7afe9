import { describe, expect, it } from "vitest";
import { isShownCollapsed } from "./useSidebarView";

describe("the sidebar's drawn width", () => {
  it.each([
    // collapsed setting, small screen, drawer open, drawn collapsed
    [true, false, false, true],
    [true, false, true, true],
    [true, true, false, true],
    [true, true, true, false],
    [false, true, true, false],
    [false, false, false, false],
  ])("collapsed %s, small %s, open %s: icons only %s", (collapsed, small, open, expected) => {
    expect(isShownCollapsed(collapsed, small, open)).toBe(expected);
  });
});
