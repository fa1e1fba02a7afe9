import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Editor } from "@tiptap/core";
import { TooltipProvider } from "@shell/ui/tooltip";
import { i18n } from "@shell/i18n";
import { noteSchemaExtensions } from "../editor/schema";
import { NoteEditor } from "../editor/NoteEditor";
import { AltTextGallery } from "./AltTextGallery";
import {
  applyAltTextEntries,
  collectImageEntries,
  countMissingAltText,
  galleryStart,
  type AltTextEntry,
} from "./altText";

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const GIF = "data:image/gif;base64,R0lGOD=";
const editors: Editor[] = [];
const makeEditor = (html: string) => {
  const e = new Editor({ extensions: noteSchemaExtensions(), content: html });
  editors.push(e);
  return e;
};
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
});
beforeEach(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

describe("descriptions in the document", () => {
  it("blank counts as missing; the start is the asked picture, else the first undescribed, else the first", () => {
    const e = makeEditor(`<img src="${PNG}" alt="chart"><img src="${GIF}" alt="  "><img src="${PNG}">`);
    const entries = collectImageEntries(e.state.doc);
    expect(entries.map((x) => x.alt)).toEqual(["chart", "  ", ""]);
    expect(countMissingAltText(e.state.doc)).toBe(2);
    expect(galleryStart(entries, entries[2]!.pos)).toBe(2);
    expect(galleryStart(entries, -1)).toBe(1);
    expect(
      galleryStart(
        entries.map((x) => ({ ...x, alt: "ok" })),
        -1,
      ),
    ).toBe(0);
  });

  it("two pictures with the same source keep their own texts; a moved picture keeps its own", () => {
    const e = makeEditor(`<img src="${PNG}"><img src="${PNG}"><img src="${GIF}">`);
    const entries = collectImageEntries(e.state.doc).map((x, i) => ({ ...x, alt: `text ${i}` }));
    // Someone removed the second picture meanwhile: the third no longer matches by order and source.
    e.commands.deleteRange({ from: entries[1]!.pos, to: entries[1]!.pos + 1 });
    applyAltTextEntries(e, entries);
    expect(collectImageEntries(e.state.doc).map((x) => x.alt)).toEqual(["text 0", ""]);
  });

  it("the submission warning names the count, plural for 2", () => {
    expect(i18n.t("editor.altText.submissionWarning", { count: 1 })).toBe(
      "Your notes contain 1 image without a description. Please add alt text before submitting.",
    );
    expect(i18n.t("editor.altText.submissionWarning", { count: 2 })).toBe(
      "Your notes contain 2 images without descriptions. Please add alt text before submitting.",
    );
  });
});

describe("AltTextGallery", () => {
  const entries: AltTextEntry[] = [
    { src: PNG, alt: "", pos: 0 },
    { src: GIF, alt: "old", pos: 2 },
  ];
  // 28 s beside the other suites on eight cores, near the default bound.
  it("Save only while changed; moving and saving hands back the copy with the blank count", async () => {
    const onSave = vi.fn();
    render(
      <TooltipProvider>
        <AltTextGallery open images={entries} initialIndex={0} onClose={() => undefined} onSave={onSave} />
      </TooltipProvider>,
    );
    const save = screen.getByRole("button", { name: "Save" });
    expect(save).toBeDisabled();
    const field = screen.getByPlaceholderText("Describe what's in this image...");
    await userEvent.type(field, "x");
    expect(save).toBeEnabled();
    await userEvent.clear(field);
    expect(save).toBeDisabled();
    expect(screen.getByRole("button", { name: "Previous image" })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Next image" }));
    await waitFor(() => expect(screen.getByPlaceholderText("Describe what's in this image...")).toHaveValue("old"));
    await userEvent.type(screen.getByPlaceholderText("Describe what's in this image..."), "a".repeat(300));
    expect(screen.getByText("250 / 250 characters")).toBeInTheDocument();
    await userEvent.click(save);
    expect(onSave).toHaveBeenCalledWith(
      [entries[0], { ...entries[1], alt: ("old" + "a".repeat(300)).slice(0, 250) }],
      1,
    );
  }, 120_000);

  it("one picture shows no navigation row", () => {
    render(
      <TooltipProvider>
        <AltTextGallery
          open
          images={[entries[0]!]}
          initialIndex={5}
          onClose={() => undefined}
          onSave={() => undefined}
        />
      </TooltipProvider>,
    );
    expect(screen.queryByRole("button", { name: "Next image" })).toBeNull();
  });
});

describe("captions under pictures", () => {
  it.each([
    [150, false],
    [151, true],
  ])("a description of %i characters: Read more %s", async (length, cut) => {
    const alt = "d".repeat(length);
    render(<NoteEditor content={`<img src="${PNG}" alt="${alt}">`} editable={false} />);
    const caption = await screen.findByTestId("alt-caption");
    expect(caption.textContent).toBe(`[ALT TEXT] ${cut ? `${alt.slice(0, 150)}... Read more` : alt}`);
    if (cut) {
      await userEvent.click(screen.getByRole("button", { name: "Read more" }));
      expect(screen.getByRole("button", { name: "Show less" })).toHaveAttribute("aria-expanded", "true");
    }
    // Read-only: no ALT button.
    expect(screen.queryByRole("button", { name: "Add alt text" })).toBeNull();
  });
});
