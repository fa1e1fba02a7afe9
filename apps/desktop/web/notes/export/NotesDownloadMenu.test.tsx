import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";

const state = vi.hoisted(() => ({
  calls: [] as string[],
  toasts: [] as string[],
  logs: [] as string[],
  release: null as null | (() => void),
  fail: null as unknown,
}));
vi.mock("./exportPdf", () => ({
  exportHtmlToPdf: (html: string, name: string) => {
    state.calls.push(`pdf ${name} ${html}`);
    return new Promise<void>((resolve, reject) => {
      state.release = () => (state.fail ? reject(state.fail) : resolve());
    });
  },
}));
vi.mock("./exportNotes", () => ({
  exportHtmlToDocx: async (html: string, name: string) => {
    state.calls.push(`docx ${name} ${html}`);
    if (state.fail) throw state.fail;
  },
}));
vi.mock("@shell/feedback/Toaster", () => ({ toast: { error: (text: string) => state.toasts.push(text) } }));
vi.mock("@shell/lib/logger", () => ({
  createLogger: () => {
    const at = (level: string) => (message: string) => void state.logs.push(`${level} ${message}`);
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));

import { FileSaveError } from "@shell/platform/saveFile";
import { NotesDownloadMenu } from "./NotesDownloadMenu";

beforeEach(() => {
  state.calls = [];
  state.toasts = [];
  state.logs = [];
  state.fail = null;
});

async function choose(name: string) {
  await userEvent.click(screen.getByRole("button", { name: "Download notes" }));
  await userEvent.click(await screen.findByRole("menuitem", { name }));
}

describe("Download notes", () => {
  it("exports the notes as PDF under the title and as DOCX under <title> - Notes, one at a time", async () => {
    render(<NotesDownloadMenu title="Biology" getHtml={() => "<p>Cells</p>"} />);
    await choose("Download as PDF");
    expect(state.calls).toEqual(["pdf Biology <p>Cells</p>"]);
    await userEvent.click(screen.getByRole("button", { name: "Download notes" }));
    expect(await screen.findByRole("menuitem", { name: "Exporting…" })).toHaveAttribute("aria-disabled", "true");
    expect(screen.getByRole("menuitem", { name: "Download as Word (DOCX)" })).toHaveAttribute("aria-disabled", "true");
    await userEvent.keyboard("{Escape}");
    state.release!();
    await waitFor(() =>
      expect(screen.getByRole("button", { name: "Download notes" })).toHaveAttribute("aria-busy", "false"),
    );
    await choose("Download as Word (DOCX)");
    expect(state.calls).toEqual(["pdf Biology <p>Cells</p>", "docx Biology - Notes <p>Cells</p>"]);
    expect(state.toasts).toEqual([]);
  });

  it.each([
    [
      "a refused write",
      new FileSaveError("Failed to write file to /etc/x"),
      "Couldn't save there — try Downloads, Documents, or Desktop.",
    ],
    ["any other failure", new Error("pack failed"), "Failed to export"],
  ])("shows %s as one toast and logs it", async (_label, error, message) => {
    state.fail = error;
    render(<NotesDownloadMenu title="Biology" getHtml={() => "<p>x</p>"} />);
    await choose("Download as Word (DOCX)");
    await waitFor(() => expect(state.toasts).toEqual([message]));
    expect(state.logs).toEqual(["warn Failed to export notes as DOCX"]);
  });

  it("asks for notes first when the editor has none", async () => {
    render(<NotesDownloadMenu title="Biology" getHtml={() => ""} />);
    await choose("Download as PDF");
    expect(state.calls).toEqual([]);
    expect(state.toasts).toEqual(["No notes to export"]);
  });
});

describe("Download notes on a host's shared export", () => {
  it.each([
    ["notes", undefined, "Download notes", "notes-docx"],
    ["professional notes", "pro-notes", "Download professional notes", "pro-notes-docx"],
  ] as const)("hands the host the %s key and the HTML, exporting nothing itself", async (_name, kind, label, key) => {
    const runExport = vi.fn();
    render(<NotesDownloadMenu kind={kind} getHtml={() => ""} pendingKey={null} runExport={runExport} />);
    await userEvent.click(screen.getByRole("button", { name: label }));
    await userEvent.click(await screen.findByRole("menuitem", { name: "Download as Word (DOCX)" }));
    expect(runExport).toHaveBeenCalledWith(key, "");
    expect(state.calls).toEqual([]);
    expect(state.toasts).toEqual([]);
  });

  it.each([
    ["another menu's export", "transcript-pdf", ["Download as PDF", "Download as Word (DOCX)"]],
    ["its own export", "pro-notes-pdf", ["Exporting…", "Download as Word (DOCX)"]],
  ])("while %s runs every item is disabled", async (_name, pendingKey, items) => {
    const runExport = vi.fn();
    render(
      <NotesDownloadMenu kind="pro-notes" getHtml={() => "<p>x</p>"} pendingKey={pendingKey} runExport={runExport} />,
    );
    const trigger = screen.getByRole("button", { name: "Download professional notes" });
    expect(trigger).toHaveAttribute("aria-busy", "true");
    await userEvent.click(trigger);
    const entries = await screen.findAllByRole("menuitem");
    expect(entries.map((e) => [e.textContent, e.getAttribute("aria-disabled")])).toEqual(
      items.map((text) => [text, "true"]),
    );
    await userEvent.click(entries[1]!);
    expect(runExport).not.toHaveBeenCalled();
  });
});
