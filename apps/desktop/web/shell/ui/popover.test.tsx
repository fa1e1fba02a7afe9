import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";

function Controlled({
  onOpenChange,
  preventOutside = false,
}: {
  onOpenChange: (open: boolean) => void;
  preventOutside?: boolean;
}) {
  const [open, setOpen] = useState(false);
  return (
    <div>
      <Popover
        open={open}
        onOpenChange={(next) => {
          onOpenChange(next);
          setOpen(next);
        }}
      >
        <PopoverTrigger>
          <button type="button">Options</button>
        </PopoverTrigger>
        <PopoverContent onInteractOutside={preventOutside ? (event) => event.preventDefault() : undefined}>
          <button type="button">Inside</button>
        </PopoverContent>
      </Popover>
      <button type="button">Elsewhere</button>
    </div>
  );
}

describe("Popover", () => {
  it("opens from its trigger with focus inside, and Escape closes it with focus back on the trigger", async () => {
    const onOpenChange = vi.fn();
    const user = userEvent.setup();
    render(<Controlled onOpenChange={onOpenChange} />);
    await user.click(screen.getByRole("button", { name: "Options" }));
    expect(onOpenChange).toHaveBeenLastCalledWith(true);
    const content = screen.getByRole("dialog");
    expect(content).toHaveAttribute("data-slot", "popover-content");
    expect(content.contains(document.activeElement)).toBe(true);
    await user.keyboard("{Escape}");
    expect(onOpenChange).toHaveBeenLastCalledWith(false);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("button", { name: "Options" })).toHaveFocus();
  });

  it.each([
    [false, false],
    [true, true],
  ])("a press outside closes it unless prevented (prevented %s, still open %s)", async (prevent, stillOpen) => {
    const user = userEvent.setup();
    render(<Controlled onOpenChange={() => {}} preventOutside={prevent} />);
    await user.click(screen.getByRole("button", { name: "Options" }));
    await user.click(screen.getByRole("button", { name: "Elsewhere" }));
    expect(screen.queryByRole("dialog") !== null).toBe(stillOpen);
  });

  it("renders outside the element that holds the trigger", async () => {
    const user = userEvent.setup();
    render(
      <div data-testid="row">
        <Popover>
          <PopoverTrigger>
            <button type="button">Open</button>
          </PopoverTrigger>
          <PopoverContent className="w-96">Body</PopoverContent>
        </Popover>
      </div>,
    );
    await user.click(screen.getByRole("button", { name: "Open" }));
    const content = screen.getByRole("dialog");
    expect(screen.getByTestId("row").contains(content)).toBe(false);
    expect(content.className).toContain("w-96");
    expect(content.className).not.toContain("w-72");
  });
});
