import { render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { AgentOrb } from "./AgentOrb";

describe("AgentOrb without WebGL 2", () => {
  it("leaves an empty, transparent box with its canvas and draws nothing", () => {
    const getContext = vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    const { container } = render(<AgentOrb className="relative size-24" agentState="thinking" />);
    const box = container.firstElementChild as HTMLElement;
    expect(box.className).toBe("relative size-24");
    expect(box.dataset.orb).toBe("no-webgl2");
    expect(box.querySelectorAll("canvas")).toHaveLength(1);
    expect(getContext).toHaveBeenCalledWith(
      "webgl2",
      expect.objectContaining({
        alpha: true,
        premultipliedAlpha: true,
        antialias: true,
        powerPreference: "high-performance",
      }),
    );
    expect(getContext.mock.calls.every(([kind]) => kind === "webgl2")).toBe(true);
    getContext.mockRestore();
  });

  it("fills its parent when given no classes", () => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    const { container } = render(<AgentOrb />);
    expect((container.firstElementChild as HTMLElement).className).toBe("relative h-full w-full");
    vi.restoreAllMocks();
  });
});
