import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { useAuthStore } from "@shell/auth/authStore";
import { testUser } from "@shell/test/users";
import { MAIN_CONTENT_ID } from "@shell/lib/focus";
import { SettingsDialog } from "./SettingsDialog";
import SettingsHost from "./SettingsHost";
import { settingsProps, stubViewport } from "./test/settingsProps";

const originalMatchMedia = window.matchMedia;
afterEach(() => {
  window.matchMedia = originalMatchMedia;
  useUiPreferencesStore.getState().reset();
  useAuthStore.setState({ user: null });
});

const heading = () => screen.getByTestId("settings-pane").querySelector("h3")?.textContent;

describe("settings frame", () => {
  beforeEach(() => stubViewport(1280));

  it.each([
    [null, "Profile"],
    ["whats-new", "Release notes couldn't be loaded."],
    ["shortcuts", "Keyboard Shortcuts"],
  ] as const)("opening with the tab %s shows its pane", (initialTab, text) => {
    render(<SettingsDialog {...settingsProps({ initialTab })} />);
    expect(screen.getByTestId("settings-pane")).toHaveTextContent(text);
    const active = screen.getByRole("navigation", { name: "Settings" }).querySelector("[aria-current=page]");
    expect(active).toHaveAttribute("data-tour", `settings-tab-${initialTab ?? "account"}`);
    expect(screen.getByTestId("settings-version")).toHaveTextContent("v0.0.0");
  });

  it("through the store: Shortcuts, close and reopen shows Account again", async () => {
    useAuthStore.setState({ user: testUser() });
    const Host = () => {
      const open = useUiPreferencesStore((s) => s.settingsOpen);
      return (
        <SettingsHost
          open={open}
          onOpenChange={(next) => useUiPreferencesStore.getState().setSettingsOpen(next)}
          locked={false}
        />
      );
    };
    render(<Host />);
    act(() => useUiPreferencesStore.getState().setSettingsOpen(true));
    await screen.findByText("Profile");
    fireEvent.click(screen.getByRole("button", { name: "Shortcuts" }));
    expect(heading()).toBe("Keyboard Shortcuts");
    expect(useUiPreferencesStore.getState().settingsTab).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Close settings" }));
    expect(useUiPreferencesStore.getState()).toMatchObject({ settingsOpen: false, settingsTab: null });
    act(() => useUiPreferencesStore.getState().setSettingsOpen(true));
    expect(heading()).toBe("Profile");
    // A tab the tour names switches the open dialog.
    act(() => useUiPreferencesStore.getState().setSettingsOpen(true, "support"));
    expect(heading()).toBe("Contact us");
  });

  it("only the active pane exists: leaving Account empties the password fields", async () => {
    const user = userEvent.setup({ delay: null });
    render(<SettingsDialog {...settingsProps()} />);
    await user.type(screen.getByLabelText("Current password *"), "secret");
    fireEvent.click(screen.getByRole("button", { name: "Support" }));
    expect(screen.queryByLabelText("Current password *")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Account" }));
    expect(screen.getByLabelText("Current password *")).toHaveValue("");
  });

  it("while locked the close button works, and Escape and outside presses do not", () => {
    const onOpenChange = vi.fn();
    render(<SettingsDialog {...settingsProps({ onOpenChange, dismissalLocked: true })} />);
    const dialog = screen.getByRole("dialog");
    fireEvent.keyDown(dialog, { key: "Escape" });
    fireEvent.pointerDown(document.body);
    expect(onOpenChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Close settings" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("unlocked, Escape closes", () => {
    const onOpenChange = vi.fn();
    render(<SettingsDialog {...settingsProps({ onOpenChange })} />);
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it.each([
    ["the opener", false],
    ["the main content when the opener has gone", true],
  ])("on close the focus returns to %s", async (_, removeOpener) => {
    const Page = ({ open, showOpener }: { open: boolean; showOpener: boolean }) => (
      <>
        <main id={MAIN_CONTENT_ID} tabIndex={-1} />
        {showOpener ? <button type="button">Open settings</button> : null}
        <SettingsDialog {...settingsProps({ open })} />
      </>
    );
    const view = render(<Page open={false} showOpener />);
    const opener = screen.getByRole("button", { name: "Open settings" });
    opener.focus();
    view.rerender(<Page open showOpener />);
    await waitFor(() => expect(document.activeElement).not.toBe(opener));
    view.rerender(<Page open={false} showOpener={!removeOpener} />);
    await waitFor(() =>
      expect(document.activeElement).toBe(removeOpener ? document.getElementById(MAIN_CONTENT_ID) : opener),
    );
  });

  it("below 768 px a native picker chooses the tab, with no tab buttons and no tour button", () => {
    stubViewport(700);
    render(<SettingsDialog {...settingsProps()} />);
    expect(screen.queryByRole("navigation")).toBeNull();
    expect(screen.queryByRole("button", { name: "Show me around this page" })).toBeNull();
    const picker = screen.getByRole("combobox", { name: "Settings" });
    expect([...picker.querySelectorAll("option")].map((o) => o.textContent)).toEqual([
      "Account",
      "Support",
      "Customization",
      "Shortcuts",
      "Release Notes",
    ]);
    fireEvent.change(picker, { target: { value: "support" } });
    expect(heading()).toBe("Contact us");
  });

  it("from 768 px the navigation holds the tour button of the settings module", () => {
    render(<SettingsDialog {...settingsProps()} />);
    expect(screen.getByRole("button", { name: "Show me around this page" })).toBeInTheDocument();
  });
});
