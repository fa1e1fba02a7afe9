import { describe, expect, it } from "vitest";
import { render, screen } from "@testing-library/react";
import { NoteEditor, readOnlyStatusText } from "./NoteEditor";

describe("text over a read-only editor", () => {
  const base = {
    editable: false,
    isSeeding: false,
    isEmpty: true,
    collaborative: true,
    synced: false,
    seedingMessage: "Loading…",
    emptyReadOnlyMessage: "Nothing yet",
  };
  it.each<[string, Partial<typeof base>, string | null]>([
    ["empty collaborative document before its first sync: nothing", {}, null],
    ["after the sync: the empty text", { synced: true }, "Nothing yet"],
    ["content arrived: nothing", { synced: true, isEmpty: false }, null],
    ["while seeding: the seeding text", { synced: true, isSeeding: true }, "Loading…"],
    ["without collaboration: the empty text at once", { collaborative: false }, "Nothing yet"],
    ["an editable editor never shows either", { editable: true, synced: true, isSeeding: true }, null],
  ])("%s", (_n, over, want) => expect(readOnlyStatusText({ ...base, ...over })).toBe(want));

  it("a read-only editor without collaboration shows its empty text; an editable one shows the placeholder and no status", () => {
    const { unmount } = render(
      <NoteEditor editable={false} emptyReadOnlyMessage="AI notes for this session haven't been generated yet." />,
    );
    expect(screen.getByRole("status")).toHaveTextContent("AI notes for this session haven't been generated yet.");
    unmount();
    render(<NoteEditor emptyReadOnlyMessage="never" />);
    expect(screen.queryByRole("status")).toBeNull();
    expect(document.querySelector("[data-placeholder]")?.getAttribute("data-placeholder")).toBe(
      "Begin crafting your personal note here.",
    );
    expect(screen.queryByTestId("collab-status")).toBeNull();
    expect(document.getElementById("toolbar-zoom")).toHaveTextContent("100%");
  });
});

describe("document names", () => {
  it.each<[boolean, string | null, string]>([
    [false, "u-1", "s-1"],
    [true, "u-1", "s-1-u-1"],
    [true, null, "s-1"],
  ])("shared %s, user %s → %s", async (shared, user, name) => {
    const { personalNotesName } = await import("../NotesPanel");
    expect(personalNotesName("s-1", shared, user)).toBe(name);
  });
});
