import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { createHash } from "node:crypto";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import "@shell/i18n";
import { freshClient, startTestStandin, storeTokensFor, waitFor, type Standin } from "@shell/test/standin";
import {
  convertSlidesToPdf,
  formatMegabytes,
  isSupportedSlideFile,
  namedSlideFile,
  SLIDE_FILE_ACCEPT,
  SlideDeckPanel,
  splitFileName,
  useSlideDeck,
} from ".";

vi.mock("../../media/document/PdfViewer", () => ({
  PdfViewer: ({ pdfUrl }: { pdfUrl: string }) => <div data-testid="viewer">{pdfUrl}</div>,
}));

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());

let urls: { made: Blob[]; revoked: string[] };
beforeEach(async () => {
  freshClient(standin);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  await storeTokensFor(standin, "student", { accessTtlMs: 3_600_000 });
  urls = { made: [], revoked: [] };
  // jsdom's File is not one Node's fetch can send; a browser sends the File itself.
  const realFetch = globalThis.fetch;
  const bytesOf = (blob: Blob) =>
    new Promise<ArrayBuffer>((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.onerror = () => reject(reader.error);
      reader.readAsArrayBuffer(blob);
    });
  vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) =>
    realFetch(input, init?.body instanceof Blob ? { ...init, body: await bytesOf(init.body) } : init),
  );
  vi.stubGlobal(
    "URL",
    Object.assign(URL, {
      createObjectURL: (b: Blob) => `blob:test/${urls.made.push(b)}`,
      revokeObjectURL: (u: string) => void urls.revoked.push(u),
    }),
  );
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const file = (name: string, size = 10, type = "") => new File([new Uint8Array(size).fill(7)], name, { type });

describe("slide files", () => {
  it("accepts the seven endings and their MIME types, in order and without spaces", () => {
    expect(SLIDE_FILE_ACCEPT).toBe(
      ".pptx,.ppt,.odp,.docx,.doc,.odt,.pdf," +
        "application/vnd.openxmlformats-officedocument.presentationml.presentation,application/vnd.ms-powerpoint," +
        "application/vnd.oasis.opendocument.presentation,application/vnd.openxmlformats-officedocument.wordprocessingml.document," +
        "application/msword,application/vnd.oasis.opendocument.text,application/pdf",
    );
  });

  it.each([
    ["Lecture 1.PPTX", { stem: "Lecture 1", extension: ".PPTX" }, true],
    ["deck.tar.odp", { stem: "deck.tar", extension: ".odp" }, true],
    [".hidden", { stem: ".hidden", extension: "" }, false],
    ["README", { stem: "README", extension: "" }, false],
    ["notes.txt", { stem: "notes", extension: ".txt" }, false],
    ["scan.Pdf", { stem: "scan", extension: ".Pdf" }, true],
  ])("%s", (name, parts, supported) => {
    expect(splitFileName(name)).toEqual(parts);
    expect(isSupportedSlideFile(name)).toBe(supported);
  });

  it("formats sizes in megabytes with one decimal", () => {
    expect([0, 13_107_200, 47_185_920, 47_185_921].map(formatMegabytes)).toEqual([
      "0.0 MB",
      "12.5 MB",
      "45.0 MB",
      "45.0 MB",
    ]);
  });

  it("names a picked file from the field, keeping the picked File when nothing changed", () => {
    const deck = file("deck.pptx", 4, "application/vnd.ms-powerpoint");
    expect(namedSlideFile(deck, "deck")).toBe(deck);
    const cleared = namedSlideFile(deck, "   ");
    expect([cleared.name, cleared.size, cleared.type]).toEqual(["document.pptx", 4, "application/vnd.ms-powerpoint"]);
    expect(namedSlideFile(deck, "  Week 3 ").name).toBe("Week 3.pptx");
    expect(namedSlideFile(file(".hidden"), ".hidden").name).toBe(".hidden");
  });
});

describe("converting", () => {
  const converts = () => standin.control.requests({ path: "/self/slides/convert" });

  it("sends an office file raw under its encoded name and answers a PDF URL", async () => {
    const deck = file("Lecture 1.PPTX", 2048);
    const url = await convertSlidesToPdf(deck);
    expect(url).toBe("blob:test/1");
    expect(converts()).toHaveLength(1);
    const [sent] = converts();
    expect(sent!.search).toBe("?fileName=Lecture%201.PPTX");
    expect(sent!.body).toEqual({
      byteLength: 2048,
      contentType: "application/octet-stream",
      sha256: createHash("sha256").update(new Uint8Array(2048).fill(7)).digest("hex"),
    });
    const pdf = urls.made[0]!;
    expect(pdf.type).toBe("application/pdf");
    expect(new TextDecoder().decode((await pdf.arrayBuffer()).slice(0, 5))).toBe("%PDF-");
  });

  it.each(["../../etc/passwd.pptx", "a\u0001b\nc.docx", `${"x".repeat(300)}.odp`, "50%?&#.ppt"])(
    "encodes the hostile name %j",
    async (name) => {
      await convertSlidesToPdf(file(name));
      expect(converts().at(-1)!.search).toBe(`?fileName=${encodeURIComponent(name)}`);
      expect(converts().at(-1)!.status).toBe(200);
    },
  );

  it("opens a PDF locally and refuses an unsupported file, both without a request", async () => {
    const pdf = file("scan.pdf");
    expect(await convertSlidesToPdf(pdf)).toBe("blob:test/1");
    expect(urls.made[0]).toBe(pdf);
    await expect(convertSlidesToPdf(file("notes.txt"))).rejects.toThrow("Unsupported slide file type: notes.txt");
    expect(converts()).toHaveLength(0);
  });

  it("raises the service's refusal as ApiError", async () => {
    standin.control.addRule({ method: "POST", path: "/self/slides/convert", status: 413 });
    await expect(convertSlidesToPdf(file("big.pptx"))).rejects.toMatchObject({ status: 413 });
  });
});

describe("useSlideDeck", () => {
  function deferred() {
    const calls: { file: File; resolve(url: string): void; reject(e: Error): void }[] = [];
    const convert = (f: File) => new Promise<string>((resolve, reject) => calls.push({ file: f, resolve, reject }));
    return { calls, convert };
  }

  it("goes converting → ready and revokes the previous URL; a failure keeps the URL but shows the error", async () => {
    const { calls, convert } = deferred();
    const { result, unmount } = renderHook(() => useSlideDeck(convert));
    const a = file("a.pptx");
    act(() => result.current.convertFile(a));
    expect(result.current).toMatchObject({ status: "converting", fileName: "a.pptx" });
    await act(async () => calls[0]!.resolve("blob:a"));
    expect(result.current).toMatchObject({ status: "ready", pdfUrl: "blob:a", file: a });
    act(() => result.current.convertFile(file("b.pptx")));
    await act(async () => calls[1]!.resolve("blob:b"));
    expect(urls.revoked).toEqual(["blob:a"]);
    act(() => result.current.convertFile(file("c.pptx")));
    await act(async () => calls[2]!.reject(new Error("offline")));
    expect(result.current).toMatchObject({ status: "error", pdfUrl: "blob:b", file: null, fileName: "c.pptx" });
    unmount();
    expect(urls.revoked).toEqual(["blob:a", "blob:b"]);
  });

  it("lets the latest pick win: an earlier conversion finishing later is dropped and its URL revoked", async () => {
    const { calls, convert } = deferred();
    const { result } = renderHook(() => useSlideDeck(convert));
    act(() => result.current.convertFile(file("old.pptx")));
    act(() => result.current.convertFile(file("new.pptx")));
    await act(async () => calls[1]!.resolve("blob:new"));
    await act(async () => calls[0]!.resolve("blob:old"));
    expect(result.current).toMatchObject({ status: "ready", pdfUrl: "blob:new", fileName: "new.pptx" });
    expect(urls.revoked).toEqual(["blob:old"]);
  });

  it("an unsupported file is an error without conversion; without a converter nothing happens", () => {
    const convert = vi.fn(async () => "blob:x");
    const { result } = renderHook(() => useSlideDeck(convert));
    act(() => result.current.convertFile(file("notes.txt")));
    expect(result.current).toMatchObject({ status: "error", fileName: "notes.txt", file: null });
    expect(convert).not.toHaveBeenCalled();
    const idle = renderHook(() => useSlideDeck());
    act(() => idle.result.current.convertFile(file("a.pptx")));
    expect(idle.result.current.status).toBe("idle");
  });
});

describe("SlideDeckPanel", () => {
  function Panel({ onPickFile = vi.fn() }: { onPickFile?: (f: File) => void }) {
    return <SlideDeckPanel status="idle" pdfUrl={null} fileName="" onPickFile={onPickFile} />;
  }
  const pick = (f: File) => {
    const input = screen.getByTestId("slide-file-input") as HTMLInputElement;
    Object.defineProperty(input, "files", { value: [f], configurable: true });
    fireEvent.change(input);
    return input;
  };

  it.each([
    [47_185_920, false],
    [47_185_921, true],
  ])("a file of %s bytes shows the size warning: %s", (size, warned) => {
    render(<Panel />);
    pick(new File([new Uint8Array(0)], "deck.pptx"));
    // The size is read from the File; a large one is faked rather than allocated.
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    const big = file("deck.pptx", 1);
    Object.defineProperty(big, "size", { value: size });
    pick(big);
    expect(screen.getByRole("dialog")).toHaveTextContent("45.0 MB");
    expect(screen.queryByText(/files over 50MB may be rejected/) !== null).toBe(warned);
    expect(screen.getByRole("button", { name: "Add slides" })).not.toBeDisabled();
  });

  it("prefills and focuses the stem, shows the extension, and Enter adds under the new name", () => {
    const onPickFile = vi.fn();
    render(<Panel onPickFile={onPickFile} />);
    pick(file("deck.pptx"));
    const field = screen.getByLabelText("Slides name") as HTMLInputElement;
    expect(field.value).toBe("deck");
    expect(document.activeElement).toBe(field);
    expect(screen.getByTestId("slide-extension")).toHaveTextContent(".pptx");
    fireEvent.change(field, { target: { value: "" } });
    fireEvent.submit(field.form!);
    expect(onPickFile.mock.calls[0]![0].name).toBe("document.pptx");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("passes the picked File itself when the name is kept, and opens the dialog again for the same file", () => {
    const onPickFile = vi.fn();
    render(<Panel onPickFile={onPickFile} />);
    const deck = file("deck.pptx");
    const input = pick(deck);
    expect(input.value).toBe("");
    fireEvent.click(screen.getByRole("button", { name: "Add slides" }));
    expect(onPickFile.mock.calls[0]![0]).toBe(deck);
    pick(deck);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onPickFile).toHaveBeenCalledTimes(1);
  });

  it("a .hidden file has no extension shown and nothing appended", () => {
    const onPickFile = vi.fn();
    render(<Panel onPickFile={onPickFile} />);
    pick(file(".hidden"));
    expect((screen.getByLabelText("Slides name") as HTMLInputElement).value).toBe(".hidden");
    expect(screen.queryByTestId("slide-extension")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Add slides" }));
    expect(onPickFile.mock.calls[0]![0].name).toBe(".hidden");
  });

  it.each([
    ["idle", null, "No slides yet"],
    ["converting", null, "Converting slides..."],
    ["error", null, "The slides could not be converted. Try another file."],
    ["ready", "blob:deck", "blob:deck"],
  ] as const)("shows the %s state", async (status, pdfUrl, text) => {
    render(<SlideDeckPanel status={status} pdfUrl={pdfUrl} fileName="Lecture 1.pptx" onPickFile={() => {}} />);
    // The viewer itself loads on first use.
    if (status === "ready") await screen.findByTestId("viewer");
    expect(document.body).toHaveTextContent(text);
    if (status === "converting") expect(screen.getByRole("status")).toHaveTextContent("Lecture 1.pptx");
    if (status === "error")
      expect(screen.getByRole("alert")).toContainElement(screen.getByRole("button", { name: "Choose slides" }));
  });

  it("converts end to end: notes.txt arriving anyway ends in the error state without a request", async () => {
    function Deck() {
      const deck = useSlideDeck(convertSlidesToPdf);
      return <SlideDeckPanel {...deck} onPickFile={deck.convertFile} />;
    }
    render(<Deck />);
    pick(file("notes.txt"));
    fireEvent.click(screen.getByRole("button", { name: "Add slides" }));
    expect(screen.getByRole("alert")).toHaveTextContent("could not be converted");
    pick(file("Lecture 1.PPTX"));
    fireEvent.click(screen.getByRole("button", { name: "Add slides" }));
    await waitFor(() => screen.queryByTestId("viewer") !== null, "the viewer");
    expect(standin.control.requests({ path: "/self/slides/convert" })).toHaveLength(1);
  });
});
