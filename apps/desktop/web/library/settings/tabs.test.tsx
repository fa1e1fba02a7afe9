import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { testUser } from "@shell/test/users";
import { AccountTab } from "./AccountTab";
import { SupportTab } from "./SupportTab";
import { ShortcutsTab } from "./ShortcutsTab";
import { shortcutGroups } from "./shortcuts";
import { WhatsNewTab } from "./WhatsNewTab";
import { findSectionTag, sectionTagFor, FALLBACK_SECTION_TAG } from "./releaseTags";
import { parseReleaseNotes } from "@shell/releaseNotes/releaseNotes";
import { SUPPORT_PHONE, telHref } from "@shell/config/support";
import "./test/settingsProps";

vi.mock("sonner", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

describe("account tab", () => {
  const fill = async (current: string, next: string, confirmation: string) => {
    const user = userEvent.setup({ delay: null });
    if (current) await user.type(screen.getByLabelText("Current password *"), current);
    if (next) await user.type(screen.getByLabelText("New password *"), next);
    if (confirmation) await user.type(screen.getByLabelText("Confirm new password *"), confirmation);
  };
  const submit = () => screen.getByRole("button", { name: "Change password" });

  it("shows the mismatch alert only with a non-empty confirmation, and submits only when all three agree", async () => {
    render(<AccountTab user={testUser()} onChangePassword={vi.fn(async () => {})} />);
    await fill("old", "newer", "");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(submit()).toBeDisabled();
    await fill("", "", "new");
    expect(screen.getByRole("alert")).toHaveTextContent("New passwords don't match.");
    expect(submit()).toBeDisabled();
    await fill("", "", "er");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(submit()).toBeEnabled();
  });

  it("sends a long password as typed; success empties the fields, failure keeps them and shows the message", async () => {
    const long = "p".repeat(10_000);
    const onChangePassword = vi
      .fn<(a: string, b: string) => Promise<void>>()
      .mockResolvedValueOnce(undefined)
      .mockRejectedValueOnce(new Error("Too many attempts. Please wait and try again."))
      .mockRejectedValueOnce("not an error");
    render(<AccountTab user={testUser()} onChangePassword={onChangePassword} />);
    const fields = ["Current password *", "New password *", "Confirm new password *"].map((l) =>
      screen.getByLabelText(l),
    );
    const type = (values: string[]) =>
      fields.forEach((field, i) => fireEvent.change(field, { target: { value: values[i] } }));

    type(["old", long, long]);
    fireEvent.submit(submit().closest("form")!);
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith("Password changed successfully."));
    expect(onChangePassword).toHaveBeenCalledWith("old", long);
    expect(fields.map((f) => (f as HTMLInputElement).value)).toEqual(["", "", ""]);

    type(["old", "new", "new"]);
    fireEvent.click(submit());
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Too many attempts. Please wait and try again."));
    expect(fields.map((f) => (f as HTMLInputElement).value)).toEqual(["old", "new", "new"]);
    await waitFor(() => expect(submit()).toBeEnabled());
    fireEvent.click(submit());
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Could not change password. Please try again."));
  });

  it("the show button turns the field to text and back", () => {
    render(<AccountTab user={testUser()} />);
    const field = screen.getByLabelText("Current password *");
    const toggle = within(field.parentElement!).getByRole("button", { name: "Show password" });
    fireEvent.click(toggle);
    expect(field).toHaveAttribute("type", "text");
    fireEvent.click(within(field.parentElement!).getByRole("button", { name: "Hide password" }));
    expect(field).toHaveAttribute("type", "password");
  });

  it("offers Save only for a changed location, and hides it once the host has the new one", async () => {
    const user = userEvent.setup({ delay: null });
    const onUpdateLocation = vi.fn(async () => {});
    const view = render(<AccountTab user={testUser({ location: "GB" })} onUpdateLocation={onUpdateLocation} />);
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
    await user.click(screen.getByRole("combobox", { name: "Location" }));
    await user.click(await screen.findByRole("option", { name: "United Kingdom" }));
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
    await user.click(screen.getByRole("combobox", { name: "Location" }));
    await user.click(await screen.findByRole("option", { name: "United States" }));
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(onUpdateLocation).toHaveBeenCalledWith("US");
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith("Location updated."));
    view.rerender(<AccountTab user={testUser({ location: "US" })} onUpdateLocation={onUpdateLocation} />);
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
  });

  it("a user without a location sees Country and no Save", () => {
    render(<AccountTab user={testUser({ location: undefined as unknown as string })} onUpdateLocation={vi.fn()} />);
    expect(screen.getByRole("combobox", { name: "Location" })).toHaveTextContent("Country");
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
  });
});

describe("support tab", () => {
  it("links the phone by its digits and the e-mail by mailto; the tour block only with a replay", () => {
    const onReplayTour = vi.fn();
    const view = render(<SupportTab onReplayTour={onReplayTour} />);
    expect(screen.getByRole("link", { name: SUPPORT_PHONE })).toHaveAttribute("href", telHref(SUPPORT_PHONE));
    expect(screen.getAllByRole("link").map((a) => a.getAttribute("aria-label") ?? "")).toEqual(
      expect.arrayContaining(["LinkedIn", "Twitter", "Instagram", "YouTube"]),
    );
    fireEvent.click(screen.getByRole("button", { name: "Replay the tour" }));
    expect(onReplayTour).toHaveBeenCalledOnce();
    view.rerender(<SupportTab />);
    expect(screen.queryByRole("button", { name: "Replay the tour" })).toBeNull();
  });

  it.each([
    ["+1 (800) 555-0142", "tel:+18005550142"],
    ["+44 20 7946 0958 ext. 12", "tel:+44207946095812"],
    ["javascript:alert(1)", "tel:1"],
  ])("the number %j calls %j", (phone, href) => {
    expect(telHref(phone)).toBe(href);
  });
});

describe("shortcuts", () => {
  const ids = (groups: { id: string }[]) => groups.map((g) => g.id);

  it.each([
    [{ noteTaker: false, desktop: true }, ["navigation", "display", "dashboard", "session-viewer", "tables"]],
    [{ noteTaker: false, desktop: false }, ["navigation", "dashboard", "session-viewer", "tables"]],
    [{ noteTaker: true, desktop: true }, ["navigation", "display", "tables"]],
    [{ noteTaker: true, desktop: false }, ["navigation", "tables"]],
  ])("%j shows %j", (who, groups) => {
    expect(ids(shortcutGroups(who, "linux"))).toEqual(groups);
  });

  it("note-takers' navigation, and the zoom keys on Windows and macOS", () => {
    const [nav] = shortcutGroups({ noteTaker: true, desktop: true }, "windows");
    expect(nav!.shortcuts.map((s) => s.keys)).toEqual(["G then H", "G then S", "Escape"]);
    const keys = (platform: "windows" | "mac") =>
      shortcutGroups({ noteTaker: false, desktop: true }, platform)
        .find((g) => g.id === "display")!
        .shortcuts.map((s) => s.keys);
    expect(keys("windows")).toEqual(["Ctrl++", "Ctrl+-", "Ctrl+0"]);
    expect(keys("mac")).toEqual(["⌘ +", "⌘ -", "⌘ 0"]);
  });

  it("on the web the tab has no Display group; sequences show their steps apart", () => {
    render(<ShortcutsTab noteTaker={false} />);
    expect(screen.queryByRole("region", { name: "Display" })).toBeNull();
    const nav = screen.getByRole("region", { name: "Navigation" });
    expect(nav).toHaveAttribute("aria-labelledby", "shortcuts-navigation");
    const row = within(nav).getByText("Open Settings").closest("li")!;
    expect([...row.querySelectorAll("kbd")].map((k) => k.textContent)).toEqual(["G", "S"]);
  });
});

describe("release notes tab", () => {
  it("shows the latest in full, the earlier ones below, sections with body before items, all as plain text", () => {
    const releases = parseReleaseNotes(
      [
        "## v2.0.0 - June 2, 2027",
        "**New** things.",
        "- <img src=x onerror=alert(1)> _shown_ as text",
        "### Bug Fixes",
        "- fixed **it**",
        "After the item.",
        "---",
        "## v1.0.0 - May 1, 2026",
        "### Something else",
        "- old",
      ].join("\n"),
    );
    render(<WhatsNewTab releases={releases} />);
    const latest = screen.getByTestId("release-latest");
    expect(latest).toHaveTextContent("What's New");
    expect(latest).toHaveTextContent("v2.0.0");
    expect(latest).toHaveTextContent("Released June 2, 2027");
    expect(screen.getByText("<img src=x onerror=alert(1)> shown as text")).toBeInTheDocument();
    expect(document.querySelector("img")).toBeNull();
    expect(screen.getByText("New things.")).toBeInTheDocument();
    const section = screen.getByText("Bug Fixes").closest("section")!;
    expect(section.textContent).toMatch(/After the item\..*fixed it/);
    expect(screen.getByText("Previous Updates")).toBeInTheDocument();
    expect(screen.getByText("May 1, 2026")).toBeInTheDocument();
  });

  it("with no releases shows only the status line", () => {
    render(<WhatsNewTab releases={[]} />);
    expect(screen.getByRole("status")).toHaveTextContent("Release notes couldn't be loaded.");
  });

  it("tags sections by their trimmed lower-case title, with sparkles for any other", () => {
    expect(findSectionTag("  Bug Fixes ")).toBe(findSectionTag("bug fixes"));
    expect(findSectionTag("bug fixes")).toBeDefined();
    expect(findSectionTag("Unknown")).toBeUndefined();
    expect(sectionTagFor("Unknown")).toBe(FALLBACK_SECTION_TAG);
    expect(sectionTagFor("New Features").icon).toBe(FALLBACK_SECTION_TAG.icon);
    expect(sectionTagFor("Improvements").icon).toBe(sectionTagFor("Refinements").icon);
  });
});
