import { renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => [] as [string, string, string][]);
vi.mock("./exportNotes", () => ({
  exportHtmlToDocx: async (html: string, name: string) => void calls.push(["docx", html, name]),
}));
vi.mock("@shell/platform/saveFile", () => ({
  saveFile: async (_blob: Blob, name: string) => void calls.push(["pdf", "", name]),
}));
vi.mock("@shell/platform/flags", () => ({ isDesktop: true, isMac: false, isWindowsDesktop: true }));

import { useCaptionExport } from "./exportPdf";

describe("useCaptionExport", () => {
  it("exports the caption document under captions-<sessionId> and does nothing for an empty one", async () => {
    const editorRef: { current: { getHTML(): string } | null } = { current: { getHTML: () => "" } };
    const { result, rerender } = renderHook(() => useCaptionExport(editorRef, "s/1"));
    const first = result.current;
    result.current.handleDownloadPdf();
    await result.current.handleDownloadDocx();
    editorRef.current = null;
    result.current.handleDownloadPdf();
    await result.current.handleDownloadDocx();
    expect(calls).toEqual([]);

    editorRef.current = { getHTML: () => "<p>Caption one</p>" };
    await result.current.handleDownloadDocx();
    result.current.handleDownloadPdf();
    await vi.waitFor(() => expect(calls).toHaveLength(2), { timeout: 20_000 });
    expect(calls).toEqual([
      ["docx", "<p>Caption one</p>", "captions-s/1.docx"],
      ["pdf", "", "captions-s/1.pdf"],
    ]);
    rerender();
    expect(result.current.handleDownloadPdf).toBe(first.handleDownloadPdf);
    expect(result.current.handleDownloadDocx).toBe(first.handleDownloadDocx);
  });
});
