import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { TourContext } from "@shell/onboarding/tourContext";
import { TourModuleButton } from "./TourModuleButton";
import "./test/settingsProps";

function setup() {
  const startModule = vi.fn();
  const view = (running: boolean) => (
    <TourContext.Provider value={{ running, startModule, replay: vi.fn() }}>
      <TourModuleButton moduleKey="settings" />
    </TourContext.Provider>
  );
  const rendered = render(view(false));
  return { startModule, setRunning: (running: boolean) => rendered.rerender(view(running)) };
}

const button = () => screen.getByRole("button", { name: "Show me around this page" });

describe("tour module button", () => {
  it("swallows the keyboard-made click that follows the end of its tour, once", () => {
    const { startModule, setRunning } = setup();
    fireEvent.click(button(), { detail: 1 });
    expect(startModule).toHaveBeenCalledWith("settings");
    setRunning(true);
    setRunning(false);
    expect(document.activeElement).toBe(button());
    // The Enter that ended the tour's last step arrives here as a click without a pointer.
    fireEvent.click(button(), { detail: 0 });
    expect(startModule).toHaveBeenCalledTimes(1);
    fireEvent.click(button(), { detail: 0 });
    expect(startModule).toHaveBeenCalledTimes(2);
  });

  it("a fresh key press disarms the guard, so Enter starts the module again", () => {
    const { startModule, setRunning } = setup();
    fireEvent.click(button(), { detail: 1 });
    setRunning(true);
    setRunning(false);
    fireEvent.keyDown(button(), { key: "Enter", repeat: true });
    fireEvent.click(button(), { detail: 0 });
    expect(startModule).toHaveBeenCalledTimes(1);
    fireEvent.click(button(), { detail: 1 });
    expect(startModule).toHaveBeenCalledTimes(2);
    setRunning(true);
    setRunning(false);
    fireEvent.keyDown(button(), { key: "Enter" });
    fireEvent.click(button(), { detail: 0 });
    expect(startModule).toHaveBeenCalledTimes(3);
  });

  it("renders nothing for a module without steps", () => {
    render(
      <TourContext.Provider value={{ running: false, startModule: vi.fn(), replay: vi.fn() }}>
        <TourModuleButton moduleKey="no-such-module" />
      </TourContext.Provider>,
    );
    expect(screen.queryByRole("button")).toBeNull();
  });
});
