import { useState } from "react";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { FormDialog, type FormDialogProps } from "@shell/feedback/FormDialog";
import { Input } from "@shell/ui/input";

type Partial = Omit<FormDialogProps, "open" | "onOpenChange" | "title" | "onSubmit"> & {
  onSubmit?: FormDialogProps["onSubmit"];
};

function Harness({
  props,
  withMain = false,
  removeTrigger = false,
}: {
  props?: Partial;
  withMain?: boolean;
  removeTrigger?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const [triggerGone, setTriggerGone] = useState(false);
  return (
    <>
      {withMain && (
        <main id="main-content" tabIndex={-1}>
          main
        </main>
      )}
      {!triggerGone && (
        <button type="button" onClick={() => setOpen(true)}>
          open
        </button>
      )}
      <button type="button">outside</button>
      <FormDialog
        open={open}
        onOpenChange={(next) => {
          setOpen(next);
          if (!next && removeTrigger) setTriggerGone(true);
        }}
        title="Rename session"
        description="Give it a new name"
        onSubmit={(e) => e.preventDefault()}
        {...props}
      >
        <Input aria-label="Name" />
      </FormDialog>
    </>
  );
}

async function openDialog() {
  const user = userEvent.setup();
  await user.click(screen.getByRole("button", { name: "open" }));
  await screen.findByRole("dialog");
  return user;
}

describe("FormDialog", () => {
  it("keeps a blocked submit focusable, names the reason, and ignores Enter and clicks", async () => {
    const onSubmit = vi.fn();
    render(<Harness props={{ onSubmit, submitDisabled: true, submitDisabledReason: "Enter a name first" }} />);
    const user = await openDialog();
    const submit = screen.getByRole("button", { name: "Save" });
    expect(submit).toBeEnabled();
    expect(submit).toHaveAttribute("aria-disabled", "true");
    expect(submit).toHaveAccessibleDescription("Enter a name first");
    expect(screen.getByText("Enter a name first")).toBeVisible();
    await user.type(screen.getByLabelText("Name"), "x{Enter}");
    await user.click(submit);
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it("submits with the button or Enter when allowed", async () => {
    const onSubmit = vi.fn((e: { preventDefault(): void }) => e.preventDefault());
    render(<Harness props={{ onSubmit, submitLabel: "Rename" }} />);
    const user = await openDialog();
    const submit = screen.getByRole("button", { name: "Rename" });
    expect(submit).not.toHaveAttribute("aria-disabled");
    expect(submit).not.toHaveAttribute("aria-describedby");
    await user.type(screen.getByLabelText("Name"), "x{Enter}");
    await user.click(submit);
    expect(onSubmit).toHaveBeenCalledTimes(2);
  });

  it("stays open and disables both buttons while loading", async () => {
    const onOpenChange = vi.fn();
    render(
      <FormDialog
        open
        onOpenChange={onOpenChange}
        title="T"
        onSubmit={() => {}}
        loading
        loadingLabel="Saving..."
        submitDisabled
        submitDisabledReason="r"
      >
        <Input aria-label="Name" />
      </FormDialog>,
    );
    const user = userEvent.setup();
    const submit = screen.getByRole("button", { name: "Saving..." });
    expect(submit).toBeDisabled();
    expect(submit).toHaveAttribute("aria-busy", "true");
    expect(submit).toHaveAttribute("aria-live", "polite");
    expect(screen.getByRole("button", { name: "Cancel" })).toBeDisabled();
    // The reason is shown only while nothing is loading.
    expect(screen.queryByText("r")).toBeNull();
    await user.keyboard("{Escape}");
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  it("returns focus to the opening button", async () => {
    const onClosed = vi.fn();
    render(<Harness props={{ onClosed }} />);
    const user = await openDialog();
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.getByRole("button", { name: "open" })).toHaveFocus();
    expect(onClosed).toHaveBeenCalledTimes(1);
  });

  it("falls back to the main region when the opener is gone", async () => {
    render(<Harness withMain removeTrigger />);
    const user = await openDialog();
    await user.keyboard("{Escape}");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(screen.queryByRole("button", { name: "open" })).toBeNull();
    expect(screen.getByRole("main")).toHaveFocus();
  });

  it("with the dismissal lock is not modal and ignores Escape and outside presses", async () => {
    const onOpenChange = vi.fn();
    const outside = vi.fn();
    render(
      <>
        <button type="button" onClick={outside}>
          behind
        </button>
        <FormDialog open onOpenChange={onOpenChange} title="Locked" onSubmit={() => {}} dismissalLocked>
          <Input aria-label="Name" />
        </FormDialog>
      </>,
    );
    const user = userEvent.setup();
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("button", { name: "behind" }));
    expect(outside).toHaveBeenCalledTimes(1);
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(document.querySelector("[data-slot=dialog-overlay]")).toBeNull();
  });
});

describe("ConfirmDialog", () => {
  it("has no footer without a cancel label and a confirm handler", () => {
    render(<ConfirmDialog open onOpenChange={() => {}} title="Done" description="All set" cancelLabel={null} />);
    expect(screen.getByRole("dialog").querySelectorAll("button")).toHaveLength(0);
  });

  it.each([
    [{ confirmDisabled: true }, true, false],
    [{ loading: true, loadingLabel: "Deleting..." }, true, true],
    [{}, false, false],
  ])("confirm button state for %j", async (extra, disabled, busy) => {
    const onConfirm = vi.fn();
    render(
      <ConfirmDialog
        open
        onOpenChange={() => {}}
        title="Delete?"
        confirmLabel="Delete"
        confirmVariant="destructive"
        onConfirm={onConfirm}
        {...extra}
      />,
    );
    const confirm = screen.getByRole("button", { name: busy ? "Deleting..." : "Delete" });
    expect(confirm).toHaveAttribute("data-variant", "destructive");
    expect(confirm.hasAttribute("disabled")).toBe(disabled);
    expect(confirm.getAttribute("aria-busy") === "true").toBe(busy);
    expect(screen.getByRole("button", { name: "Cancel" }).hasAttribute("disabled")).toBe(busy);
    if (!disabled) {
      await userEvent.setup().click(confirm);
      expect(onConfirm).toHaveBeenCalledTimes(1);
    }
  });
});
