import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useState } from "react";
import "@shell/i18n";
import { TooltipProvider } from "@shell/ui/tooltip";
import { Button } from "@shell/ui/button";
import { FloatingToolbar, ToolbarNudgeControl, useDraggableToolbar, useToolbarNudge } from "./";

// jsdom has no layout: the container and the bar get sizes here, and the bar's
// on-screen rectangle follows its style the way the browser would place it.
const size = { container: { w: 800, h: 600 }, bar: { w: 200, h: 40 } };

function rectOf(el: HTMLElement): DOMRect {
  if (el.dataset.testContainer !== undefined) return new DOMRect(0, 0, size.container.w, size.container.h);
  if (el.dataset.floatingToolbar !== undefined) {
    const { left, top } = el.style;
    const x = left.endsWith("%") ? (size.container.w - size.bar.w) / 2 : parseFloat(left);
    const y = top === "" ? size.container.h * 0.85 - size.bar.h : parseFloat(top);
    return new DOMRect(x, y, size.bar.w, size.bar.h);
  }
  return new DOMRect(0, 0, 0, 0);
}

beforeEach(() => {
  size.container = { w: 800, h: 600 };
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    return rectOf(this);
  });
  for (const [prop, key] of [
    ["offsetWidth", "w"],
    ["offsetHeight", "h"],
  ] as const) {
    vi.spyOn(HTMLElement.prototype, prop, "get").mockImplementation(function (this: HTMLElement) {
      if (this.dataset.testContainer !== undefined) return size.container[key];
      if (this.dataset.floatingToolbar !== undefined) return size.bar[key];
      return 0;
    });
  }
});
afterEach(async () => {
  // Let a swallowed-click listener of the test reach its removal task.
  await new Promise((r) => setTimeout(r, 0));
  vi.restoreAllMocks();
});

function View({ floating = true, onPlay = () => {} }: { floating?: boolean; onPlay?: () => void }) {
  const toolbar = useDraggableToolbar();
  const nudge = useToolbarNudge(toolbar, { floating });
  const [text, setText] = useState("");
  return (
    <TooltipProvider>
      <div
        data-test-container=""
        ref={(el) => {
          toolbar.containerRef.current = el;
        }}
      >
        <input aria-label="title" value={text} onChange={(e) => setText(e.target.value)} />
        <div aria-label="notes" contentEditable suppressContentEditableWarning tabIndex={0} />
        <FloatingToolbar toolbar={toolbar} bottomPercent={15}>
          <ToolbarNudgeControl nudge={nudge} />
          <Button onClick={onPlay}>Play</Button>
          <span data-testid="empty-spot">00:00</span>
        </FloatingToolbar>
        <output data-testid="pos">
          {toolbar.toolbarPos ? `${toolbar.toolbarPos.x},${toolbar.toolbarPos.y}` : "default"}
        </output>
      </div>
    </TooltipProvider>
  );
}

const grip = () => screen.getByRole("button", { name: /^(Move toolbar|Stop moving toolbar)$/ });
const pos = () => screen.getByTestId("pos").textContent;
const inNudgeMode = () => grip().getAttribute("aria-pressed") === "true";

/** Press at a point, move by (dx, dy), release, and click where the release happened, as a browser does. */
function drag(el: Element, dx: number, dy: number, from = { x: 310, y: 490 }) {
  fireEvent.mouseDown(el, { clientX: from.x, clientY: from.y, button: 0 });
  fireEvent.mouseMove(document, { clientX: from.x + dx, clientY: from.y + dy });
  fireEvent.mouseUp(document, { clientX: from.x + dx, clientY: from.y + dy });
  fireEvent.click(el);
}

describe("dragging the bar", () => {
  it.each([
    ["a 3 px press on the handle toggles nudge mode", 3, 3, "default", true],
    ["4 px on one axis drags", 4, 0, "304,470", false],
    ["a 50 px handle drag moves without toggling", 50, 0, "350,470", false],
  ])("%s", (_name, dx, dy, expectedPos, nudged) => {
    render(<View />);
    drag(grip(), dx, dy);
    expect(pos()).toBe(expectedPos);
    expect(inNudgeMode()).toBe(nudged);
  });

  it("lets the click through after a drag from an empty spot", async () => {
    render(<View />);
    const spot = screen.getByTestId("empty-spot");
    const clicked = vi.fn();
    document.addEventListener("click", clicked);
    drag(spot, 60, 0);
    expect(pos()).toBe("360,470");
    expect(clicked).toHaveBeenCalledTimes(1);
    document.removeEventListener("click", clicked);
  });

  it("swallows only the one click of a handle drag, for one task", async () => {
    render(<View />);
    drag(grip(), 50, 0);
    expect(inNudgeMode()).toBe(false);
    await act(() => new Promise((r) => setTimeout(r, 0)));
    fireEvent.click(grip());
    expect(inNudgeMode()).toBe(true);
  });

  it("never drags from a kit control, which keeps working", () => {
    const onPlay = vi.fn();
    render(<View onPlay={onPlay} />);
    drag(screen.getByRole("button", { name: "Play" }), 80, 0);
    expect(pos()).toBe("default");
    expect(onPlay).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["past the right edge", 2000, 0, "600,470"],
    ["past the top", 0, -2000, "300,0"],
    ["past the bottom left", -2000, 2000, "0,560"],
  ])("clamps %s", (_name, dx, dy, expected) => {
    render(<View />);
    drag(screen.getByTestId("empty-spot"), dx, dy);
    expect(pos()).toBe(expected);
  });

  it("removes its document listeners at release", () => {
    const remove = vi.spyOn(document, "removeEventListener");
    render(<View />);
    drag(screen.getByTestId("empty-spot"), 10, 0);
    const removed = remove.mock.calls.map((c) => c[0]);
    expect(removed).toEqual(expect.arrayContaining(["mousemove", "mouseup"]));
    fireEvent.mouseMove(document, { clientX: 900, clientY: 0 });
    expect(pos()).toBe("310,470");
  });
});

describe("window resizes", () => {
  it("pulls a bar back inside, to x 0 when it is wider than the container, and keeps an inside position object", () => {
    render(<View />);
    drag(screen.getByTestId("empty-spot"), 2000, 0);
    expect(pos()).toBe("600,470");
    size.container = { w: 500, h: 600 };
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(pos()).toBe("300,470");
    size.container = { w: 150, h: 300 };
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(pos()).toBe("0,260");
  });
});

describe("nudging", () => {
  const key = (init: KeyboardEventInit, target: Element | Document = document) => {
    const e = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    act(() => void target.dispatchEvent(e));
    return e;
  };

  it("starts the first nudge where the bar stands and shows the arrow buttons; Escape hides them", () => {
    render(<View />);
    const e = key({ key: "ArrowRight", ctrlKey: true });
    expect(e.defaultPrevented).toBe(true);
    expect(pos()).toBe("308,470");
    expect(screen.getByRole("button", { name: "Move toolbar up" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Move toolbar down" }));
    expect(pos()).toBe("308,478");
    key({ key: "ArrowLeft" });
    expect(pos()).toBe("300,478");
    key({ key: "Escape" });
    expect(screen.queryByRole("button", { name: "Move toolbar up" })).toBeNull();
    const plain = key({ key: "ArrowLeft" });
    expect(pos()).toBe("300,478");
    expect(plain.defaultPrevented).toBe(false);
  });

  it("Ctrl+ArrowLeft at x 3 goes to 0 and then stays", () => {
    render(<View />);
    drag(screen.getByTestId("empty-spot"), -297, 0);
    expect(pos()).toBe("3,470");
    key({ key: "ArrowLeft", ctrlKey: true });
    expect(pos()).toBe("0,470");
    key({ key: "ArrowLeft", ctrlKey: true });
    expect(pos()).toBe("0,470");
  });

  it("Ctrl+; toggles nudge mode", () => {
    render(<View />);
    key({ key: ";", ctrlKey: true });
    expect(inNudgeMode()).toBe(true);
    key({ key: ";", ctrlKey: true });
    expect(inNudgeMode()).toBe(false);
  });

  it.each(["title", "notes"])("arrows typed in the %s field move nothing; Escape there ends nudge mode", (field) => {
    render(<View />);
    key({ key: ";", ctrlKey: true });
    const target = screen.getByLabelText(field);
    for (const init of [{ key: "ArrowUp" }, { key: "ArrowLeft", ctrlKey: true }]) {
      const e = key(init, target);
      expect(e.defaultPrevented).toBe(false);
    }
    expect(pos()).toBe("default");
    const esc = key({ key: "Escape" }, target);
    expect(esc.defaultPrevented).toBe(true);
    expect(inNudgeMode()).toBe(false);
  });

  it("does nothing while the bar is docked", () => {
    render(<View floating={false} />);
    key({ key: ";", ctrlKey: true });
    key({ key: "ArrowRight", ctrlKey: true });
    key({ key: "ArrowRight" });
    expect(pos()).toBe("default");
    expect(inNudgeMode()).toBe(false);
  });

  it("stops a handled key before the window's own shortcuts see it", () => {
    const shortcuts = vi.fn();
    window.addEventListener("keydown", shortcuts);
    render(<View />);
    key({ key: "ArrowRight", ctrlKey: true });
    expect(shortcuts).not.toHaveBeenCalled();
    key({ key: "a" });
    expect(shortcuts).toHaveBeenCalledTimes(1);
    window.removeEventListener("keydown", shortcuts);
  });
});
