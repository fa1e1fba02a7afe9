import { beforeEach, describe, expect, it, vi } from "vitest";

const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), loading: vi.fn(), dismiss: vi.fn() }));
vi.mock("sonner", () => ({ toast }));
const logged = vi.hoisted(() => [] as string[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = (level: string) => (message: string) => void logged.push(`${level} [${name}] ${message}`);
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));
import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { FileSaveError } from "@shell/platform/saveFile";
import { parseSeedDocument } from "../../notes";
import {
  ExportStatus,
  NotesDownloadButton,
  useViewerExports,
  ViewerExportsContext,
  type Exporters,
  type ExportKey,
} from "./exports";
import { fetchLegacyProNotes, organisationOf, quoteProNotes, useProNotesSubmission } from "./proNotes";

beforeEach(() => {
  for (const f of Object.values(toast)) f.mockReset();
  logged.length = 0;
});

const fakeExporters = () => {
  const calls: string[] = [];
  let finish: (error?: Error) => void = () => undefined;
  const run = (what: string) =>
    vi.fn((_a: unknown, name: string) => {
      calls.push(`${what} ${name}`);
      return new Promise<void>((resolve, reject) => (finish = (e) => (e ? reject(e) : resolve())));
    });
  const exporters: Exporters = { pdf: run("pdf"), docx: run("docx"), text: run("text") };
  return { exporters, calls, finish: (e?: Error) => finish(e) };
};

describe("the viewer's exports", () => {
  it.each<[ExportKey, string]>([
    ["notes-pdf", "pdf Optics"],
    ["notes-docx", "docx Optics - Notes"],
    ["transcript-text", "text Optics"],
    ["transcript-pdf", "pdf Optics - Transcript"],
    ["transcript-docx", "docx Optics - Transcript"],
    ["pro-notes-pdf", "pdf Optics - Professional Notes"],
    ["pro-notes-docx", "docx Optics - Professional Notes"],
  ])("%s writes %s", async (key, call) => {
    const f = fakeExporters();
    const { result } = renderHook(() => useViewerExports("Optics", f.exporters));
    act(() => result.current.start(key, { html: "<p>Lens</p>", words: [] }));
    expect(f.calls).toEqual([call]);
    expect(result.current.pendingKey).toBe(key);
    await act(async () => f.finish());
    expect(result.current.pendingKey).toBeNull();
  });

  it.each([
    ["notes-pdf", ""],
    ["notes-docx", ""],
    ["pro-notes-pdf", "<p> &nbsp;</p>"],
    ["pro-notes-docx", null],
  ] as const)("%s of unreported or empty notes (%j) says there is nothing to export", (key, html) => {
    const f = fakeExporters();
    const { result } = renderHook(() => useViewerExports("Optics", f.exporters));
    act(() => result.current.start(key, { html }));
    expect(toast.error).toHaveBeenCalledWith("No notes to export");
    expect(f.calls).toEqual([]);
  });

  it("professional notes holding only a picture export", () => {
    const f = fakeExporters();
    const { result } = renderHook(() => useViewerExports("Optics", f.exporters));
    act(() => result.current.start("pro-notes-pdf", { html: '<p><img src="data:x"></p>' }));
    expect(f.calls).toHaveLength(1);
  });

  it.each([
    [new FileSaveError("denied"), "Couldn't save there — try Downloads, Documents, or Desktop."],
    [new Error("font missing"), "Failed to export"],
  ])("a failure (%s) is logged with its label and toasted", async (error, text) => {
    const f = fakeExporters();
    const { result } = renderHook(() => useViewerExports("Optics", f.exporters));
    act(() => result.current.start("transcript-docx", { html: "<p>x</p>" }));
    await act(async () => f.finish(error));
    expect(logged).toContain("warn [ViewerExports] Failed to export transcript as DOCX");
    expect(toast.error).toHaveBeenCalledWith(text);
    expect(result.current.pendingKey).toBeNull();
  });

  it("while one runs every item is disabled, the running one and the status read Exporting…, and no second starts", async () => {
    const f = fakeExporters();
    function Host() {
      const exports = useViewerExports("Optics", f.exporters);
      return (
        <ViewerExportsContext.Provider value={exports}>
          <NotesDownloadButton kind="notes" getHtml={() => "<p>a</p>"} />
          <NotesDownloadButton kind="pro-notes" getHtml={() => "<p>b</p>"} />
          <ExportStatus pendingKey={exports.pendingKey} />
        </ViewerExportsContext.Provider>
      );
    }
    render(<Host />);
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Download notes" }));
    await user.click(screen.getByRole("menuitem", { name: "Download as PDF" }));
    expect(f.calls).toEqual(["pdf Optics"]);
    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("Exporting…"));
    await user.click(screen.getByRole("button", { name: "Download professional notes" }));
    const items = screen.getAllByRole("menuitem");
    expect(items.map((i) => i.getAttribute("aria-disabled"))).toEqual(["true", "true"]);
    await user.keyboard("{Escape}");
    await user.click(screen.getByRole("button", { name: "Download notes" }));
    expect(screen.getByRole("menuitem", { name: "Exporting…" })).toHaveAttribute("aria-disabled", "true");
    await act(async () => f.finish());
    expect(screen.getByRole("status")).toHaveTextContent("");
    expect(f.calls).toHaveLength(1);
  });
});

describe("professional notes of earlier orders", () => {
  const completed = { id: "o2", orderType: "pro-notes", orderStatus: "completed" };
  const orders = [{ id: "o1", orderType: "pro-notes", orderStatus: "in-progress" }, completed];
  const doc = JSON.stringify({
    type: "doc",
    content: [{ type: "paragraph", content: [{ type: "text", text: "Hi" }] }],
  });

  it.each<[string, typeof orders, () => Promise<string>, () => Promise<string>, string | null]>([
    ["no delivered order", [orders[0]!], () => Promise.resolve(doc), () => Promise.resolve("<p>Hi</p>"), null],
    ["a delivered document", orders, () => Promise.resolve(doc), () => Promise.resolve("<p>Hi</p>"), "<p>Hi</p>"],
    [
      "notes that are not a document",
      orders,
      () => Promise.resolve('{"hello":1}'),
      () => Promise.resolve("<p>x</p>"),
      null,
    ],
    ["notes that are not JSON", orders, () => Promise.resolve("<p>raw"), () => Promise.resolve("<p>x</p>"), null],
    ["HTML that is only blanks", orders, () => Promise.resolve(doc), () => Promise.resolve("  \n"), null],
  ])("%s gives %j", async (_name, list, download, toHtml, expected) => {
    const convert = vi.fn(toHtml);
    expect(await fetchLegacyProNotes(list, { download, parse: parseSeedDocument, toHtml: convert })).toBe(expected);
    if (expected === null && list.length > 1 && _name.startsWith("notes")) expect(convert).not.toHaveBeenCalled();
  });

  it("a failed download warns with the order id and gives null", async () => {
    const deps = { download: () => Promise.reject(new Error("503")), parse: parseSeedDocument, toHtml: vi.fn() };
    expect(await fetchLegacyProNotes(orders, deps)).toBeNull();
    expect(logged).toContain("warn [ProNotes] Could not fetch legacy pro-notes for order o2: Error: 503");
  });
});

describe("ordering professional notes", () => {
  it("a quote without a recording fails; absent amounts read 0 and usd", async () => {
    const place = vi.fn();
    await expect(quoteProNotes(null, "48hours", place)).rejects.toThrow("No recording");
    expect(place).not.toHaveBeenCalled();
    const placed = vi.fn(async () => ({
      order: { totalAmount: null, unitAmount: 2.5, currency: null },
      alreadyPlaced: true,
    }));
    expect(await quoteProNotes("m1", "24hours", placed as never)).toEqual({
      totalAmount: 0,
      unitAmount: 2.5,
      currency: "usd",
      alreadyPlaced: true,
    });
    expect(placed).toHaveBeenCalledWith("m1", "24hours");
  });

  it.each([
    [null, { isOrganisationUser: false, organisationTurnaroundHours: null }],
    [{ meta: {} }, { isOrganisationUser: false, organisationTurnaroundHours: null }],
    [
      { meta: { vantrelAdmin: { services: { summary_notes: { turnaround_time: 24 } } } } },
      { isOrganisationUser: true, organisationTurnaroundHours: 24 },
    ],
    [{ meta: { vantrelAdmin: { services: {} } } }, { isOrganisationUser: true, organisationTurnaroundHours: null }],
  ])("the organisation of %j", (user, expected) => {
    expect(organisationOf(user as never)).toEqual(expected);
  });
});

describe("the note-taker's submission", () => {
  function setup(missing: number, onSubmit: (id: string) => Promise<void>) {
    const openAltTextDialog = vi.fn();
    function Host() {
      const s = useProNotesSubmission({
        orderId: "ord-1",
        countMissingAltText: () => missing,
        openAltTextDialog,
        onSubmit,
      });
      return (
        <>
          <button type="button" onClick={() => s.onSetSubmitConfirmOpen(true)}>
            submit
          </button>
          {s.dialogs}
        </>
      );
    }
    render(<Host />);
    return { openAltTextDialog, user: userEvent.setup() };
  }

  it("two images without alt text warn with count 2 instead of confirming; confirming opens the alt-text dialog", async () => {
    const onSubmit = vi.fn(() => Promise.resolve());
    const { openAltTextDialog, user } = setup(2, onSubmit);
    await user.click(screen.getByRole("button", { name: "submit" }));
    const warning = screen.getByRole("dialog");
    expect(warning).toHaveTextContent("Some images are missing alt text");
    expect(warning).toHaveTextContent("Your notes contain 2 images without descriptions.");
    await user.click(screen.getByRole("button", { name: "Add alt text" }));
    expect(openAltTextDialog).toHaveBeenCalledTimes(1);
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it("a failed submission warns and keeps the confirmation open for another try", async () => {
    const onSubmit = vi.fn().mockRejectedValueOnce(new Error("409")).mockResolvedValueOnce(undefined);
    const { user } = setup(0, onSubmit);
    await user.click(screen.getByRole("button", { name: "submit" }));
    expect(screen.getByRole("dialog")).toHaveTextContent("Submit professional notes?");
    await user.click(screen.getByRole("button", { name: "Submit" }));
    await waitFor(() => expect(logged).toContain("warn [ProNotes] Failed to submit pro notes"));
    expect(screen.getByRole("button", { name: "Submit" })).toBeEnabled();
    await user.click(screen.getByRole("button", { name: "Submit" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(onSubmit).toHaveBeenLastCalledWith("ord-1");
  });
});
