import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Button } from "@shell/ui/button";
import { Dialog, DialogContent, DialogTitle } from "@shell/ui/dialog";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { installFakeShell, removeFakeShell } from "@shell/test/fakeShell";

describe("Button", () => {
  it("as a child renders one anchor with the button's slot, variant, size and look", () => {
    render(
      <Button asChild variant="outline" size="sm">
        <a href="/x">Link</a>
      </Button>,
    );
    const link = screen.getByRole("link", { name: "Link" });
    expect(link.tagName).toBe("A");
    expect(link.dataset).toMatchObject({ slot: "button", variant: "outline", size: "sm" });
    expect(link.className).toContain("motion-safe:not-disabled:not-aria-disabled:hover:scale-105");
    expect(document.querySelectorAll("button")).toHaveLength(0);
  });

  it("lets a caller override its classes", () => {
    render(<Button className="h-14">Tall</Button>);
    const button = screen.getByRole("button");
    expect(button.className).toContain("h-14");
    expect(button.className).not.toContain("h-10");
    expect(button.dataset).toMatchObject({ variant: "default", size: "default" });
  });
});

describe("Dialog", () => {
  it.each([
    [false, 0],
    [true, 1],
  ])("with showCloseButton %s has %i close buttons, and Escape closes it", async (show, count) => {
    const onOpenChange = vi.fn();
    render(
      <Dialog open onOpenChange={onOpenChange}>
        <DialogContent showCloseButton={show} aria-describedby={undefined}>
          <DialogTitle>Title</DialogTitle>
        </DialogContent>
      </Dialog>,
    );
    expect(screen.queryAllByRole("button", { name: "Close" })).toHaveLength(count);
    await userEvent.setup().keyboard("{Escape}");
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });
});

describe("Tooltip", () => {
  it("is never the trigger's description and is hidden from assistive technology", async () => {
    render(
      <TooltipProvider delayDuration={0}>
        <Tooltip open>
          <TooltipTrigger asChild>
            <button type="button" aria-label="Record">
              ●
            </button>
          </TooltipTrigger>
          <TooltipContent>Start a new recording</TooltipContent>
        </Tooltip>
      </TooltipProvider>,
    );
    const trigger = screen.getByRole("button", { name: "Record" });
    expect(trigger).not.toHaveAttribute("aria-describedby");
    expect(screen.queryByRole("tooltip")).toBeNull();
  });
});

describe("ExternalLink", () => {
  afterEach(() => {
    removeFakeShell();
    vi.resetModules();
  });

  async function load() {
    vi.resetModules();
    return (await import("@shell/ui/external-link")).ExternalLink;
  }

  it("on the desktop opens http(s) addresses with the system handler and never navigates", async () => {
    const shell = installFakeShell();
    const ExternalLink = await load();
    const onClick = vi.fn();
    render(
      <>
        <ExternalLink href="https://example.com/terms" onClick={onClick}>
          terms
        </ExternalLink>
        <ExternalLink href="file:///etc/passwd">file</ExternalLink>
      </>,
    );
    const user = userEvent.setup();
    const terms = screen.getByRole("link", { name: "terms" });
    expect(terms).toHaveAttribute("target", "_blank");
    expect(terms).toHaveAttribute("rel", "noopener noreferrer");
    await user.click(terms);
    await user.click(screen.getByRole("link", { name: "file" }));
    await vi.waitFor(() => expect(shell.calls).toHaveLength(1));
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(shell.calls[0]).toEqual({ cmd: "plugin:opener|open_url", args: { url: "https://example.com/terms" } });
  });

  it("on the desktop leaves a click alone when the caller's handler cancelled it", async () => {
    const shell = installFakeShell();
    const ExternalLink = await load();
    render(
      <ExternalLink href="https://example.com" onClick={(e) => e.preventDefault()}>
        x
      </ExternalLink>,
    );
    await userEvent.setup().click(screen.getByRole("link"));
    expect(shell.calls).toEqual([]);
  });
});
