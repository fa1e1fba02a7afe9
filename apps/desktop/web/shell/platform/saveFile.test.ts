import { Blob as NodeBlob } from "node:buffer";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import enUS from "@shell/i18n/locales/en-US.json";

const state = vi.hoisted(() => ({
  desktop: true,
  chosen: "/home/u/Documents/out.docx" as string | null,
  refuse: false,
  calls: [] as { cmd: string; args: Record<string, unknown> }[],
  logs: [] as [string, string, string][],
  pieces: new Map<number, Buffer[]>(),
  files: new Map<string, Buffer>(),
}));

vi.mock("@shell/platform/flags", () => ({
  get isDesktop() {
    return state.desktop;
  },
  isMac: false,
  isWindowsDesktop: true,
}));
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = (level: string) => (message: string) => void state.logs.push([name, level, message]);
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));
// A stand-in for the shell's commands: the dialog answers `chosen`, writes land in `files`.
vi.mock("@shell/platform/invoke", () => ({
  invoke: async (cmd: string, args: Record<string, unknown>) => {
    state.calls.push({ cmd, args });
    const path = args.path as string;
    switch (cmd) {
      case "plugin:dialog|save":
        return state.chosen;
      case "plugin:fs|write_file":
        if (state.refuse) throw "path is outside the permitted folders";
        state.files.set(path, Buffer.from(args.dataBase64 as string, "base64"));
        return null;
      case "plugin:fs|open": {
        const rid = state.pieces.size + 1;
        state.pieces.set(rid, []);
        state.files.set(`rid:${rid}`, Buffer.from(path));
        return rid;
      }
      case "plugin:fs|write":
        state.pieces.get(args.rid as number)!.push(Buffer.from(args.dataBase64 as string, "base64"));
        return 0;
      case "plugin:resources|close": {
        const rid = args.rid as number;
        state.files.set(state.files.get(`rid:${rid}`)!.toString(), Buffer.concat(state.pieces.get(rid)!));
        return null;
      }
    }
    throw new Error(`unexpected ${cmd}`);
  },
}));

import { downloadToFile, FileSaveError, saveErrorKey, saveErrorMessageKey, saveFile, toSafeFileName } from "./saveFile";

const dialogCalls = () => state.calls.filter((c) => c.cmd === "plugin:dialog|save").map((c) => c.args.options);
const writes = () => state.calls.filter((c) => c.cmd !== "plugin:dialog|save");

beforeEach(() => {
  state.desktop = true;
  state.chosen = "/home/u/Documents/out.docx";
  state.refuse = false;
  state.calls = [];
  state.logs = [];
  state.pieces.clear();
  state.files.clear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("toSafeFileName", () => {
  it.each([
    ["Week 1/2: Intro - Notes.docx", "Week 1-2- Intro - Notes.docx"],
    ["CON.pdf", "_CON.pdf"],
    ["lpt9.txt", "_lpt9.txt"],
    ["console.pdf", "console.pdf"],
    [".pdf", "download.pdf"],
    ["notes. . .txt", "notes.txt"],
    ["no dot here", "no dot here"],
    ['a\\b*c?d"e<f>g|h.txt', "a-b-c-d-e-f-g-h.txt"],
    ["  padded name .pdf  ", "padded name.pdf"],
    ["../../etc/passwd", "..-.-etc-passwd"],
    ["tab\there\u0007bell\nline.docx", "tab-here-bell-line.docx"],
    ["", "download"],
    ["Nul", "_Nul"],
  ])("%j becomes %j", (input, expected) => {
    expect(toSafeFileName(input)).toBe(expected);
  });

  it("cuts a long title so the whole name stays within 255 bytes, extension kept", () => {
    const ascii = toSafeFileName(`${"a".repeat(300)} - Notes.docx`);
    expect(ascii).toBe(`${"a".repeat(250)}.docx`);
    const wide = toSafeFileName(`${"é".repeat(300)}.pdf`);
    expect(new TextEncoder().encode(wide).length).toBeLessThanOrEqual(255);
    expect(wide.endsWith("é.pdf")).toBe(true);
    // A cut that ends in spaces or dots is trimmed like any base.
    expect(toSafeFileName(`${"b".repeat(249)} ....txt`)).toBe(`${"b".repeat(249)}.txt`);
  });
});

describe("saveFile in the desktop shell", () => {
  it.each([
    [
      "Week 1/2: Intro - Notes.docx",
      { defaultPath: "Week 1-2- Intro - Notes.docx", filters: [{ name: "DOCX", extensions: ["docx"] }] },
    ],
    ["Biology.pdf", { defaultPath: "Biology.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }] }],
    ["captions", { defaultPath: "captions" }],
    ["ends in dot.", { defaultPath: "ends in dot." }],
  ])("offers %j with its filter", async (name, options) => {
    state.chosen = null;
    await saveFile(new Blob(["x"]), name);
    expect(dialogCalls()).toEqual([options]);
  });

  it("writes the bytes to the chosen path and logs it", async () => {
    await saveFile(new Blob(["héllo"], { type: "text/plain" }), "a.docx");
    expect(state.files.get("/home/u/Documents/out.docx")?.toString("utf8")).toBe("héllo");
    expect(state.logs).toEqual([["saveFile", "info", "Saved file to /home/u/Documents/out.docx"]]);
  });

  it("cancelling writes nothing, logs nothing and resolves", async () => {
    state.chosen = null;
    await expect(saveFile(new Blob(["x"]), "a.txt")).resolves.toBeUndefined();
    expect(writes()).toEqual([]);
    expect(state.logs).toEqual([]);
  });

  it("a refused write fails with FileSaveError, which reads as the save-location message", async () => {
    state.refuse = true;
    state.chosen = "/etc/out.txt";
    const error = await saveFile(new Blob(["x"]), "a.txt").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(FileSaveError);
    expect(error).toMatchObject({ name: "FileSaveError", message: "Failed to write file to /etc/out.txt" });
    expect((error as Error).cause).toBe("path is outside the permitted folders");
    expect(saveErrorMessageKey(error, "session.exportFailed")).toBe("session.saveLocationError");
    expect(saveErrorKey(new Error("other"), "session.exportFailed")).toBe("session.exportFailed");
    expect(enUS.session.saveLocationError).toBe("Couldn't save there — try Downloads, Documents, or Desktop.");
    expect(state.logs).toEqual([]);
  });

  it("writes a 70 MB blob in pieces that each fit one request", async () => {
    const bytes = new Uint8Array(70 * 1024 * 1024);
    for (let i = 0; i < bytes.length; i += 4099) bytes[i] = i % 251;
    state.chosen = "/home/u/Downloads/big.bin";
    // Node's own Blob: jsdom's reads tens of megabytes slowly.
    await saveFile(new NodeBlob([bytes]) as unknown as Blob, "big.bin");
    expect(writes().map((c) => c.cmd)).toEqual([
      "plugin:fs|open",
      "plugin:fs|write",
      "plugin:fs|write",
      "plugin:fs|write",
      "plugin:resources|close",
    ]);
    for (const c of writes()) {
      expect(JSON.stringify(c.args).length).toBeLessThan(64 * 1024 * 1024);
    }
    expect(Buffer.compare(state.files.get("/home/u/Downloads/big.bin")!, Buffer.from(bytes))).toBe(0);
  }, 120_000);

  it.each([0, 1, 2, 3, 4, 5, 100])("encodes %d bytes as the standard base64", async (n) => {
    const { toBase64 } = await import("@shell/platform/desktop/files");
    const bytes = Uint8Array.from({ length: n }, (_, i) => (i * 97 + 13) % 256);
    expect(toBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });
});

describe("downloadToFile in the desktop shell", () => {
  it("fails on an error status, with a placeholder for an empty reason phrase", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(null, { status: 403, statusText: "" })),
    );
    await expect(downloadToFile("https://files.example/x", "x.pdf")).rejects.toThrow(
      /^Download failed: 403 \(no status text\)$/,
    );
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(null, { status: 404, statusText: "Not Found" })),
    );
    await expect(downloadToFile("https://files.example/x", "x.pdf")).rejects.toThrow("Download failed: 404 Not Found");
    expect(dialogCalls()).toEqual([]);
  });

  it("waits up to 60 s for the head, then reads a slow body to the end", async () => {
    vi.useFakeTimers();
    const chunks = ["one ", "two ", "three"];
    vi.stubGlobal(
      "fetch",
      vi.fn((_url: string, init: RequestInit) => {
        expect(init.credentials).toBe("omit");
        return new Promise<Response>((resolve, reject) => {
          init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
          setTimeout(() => {
            let i = 0;
            const body = new ReadableStream<Uint8Array>({
              pull: (controller) =>
                new Promise<void>((done) =>
                  setTimeout(() => {
                    if (i < chunks.length) controller.enqueue(new TextEncoder().encode(chunks[i++]));
                    else controller.close();
                    done();
                  }, 120_000),
                ),
            });
            resolve(new Response(body, { status: 200 }));
          }, 59_000);
        });
      }),
    );
    state.chosen = "/home/u/Downloads/slides.pdf";
    const done = downloadToFile("https://files.example/slides", "slides.pdf");
    await vi.advanceTimersByTimeAsync(59_000 + 5 * 120_000);
    await done;
    expect(state.files.get("/home/u/Downloads/slides.pdf")?.toString()).toBe("one two three");
  });

  it("aborts when no head arrives within 60 s", async () => {
    vi.useFakeTimers();
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise<Response>((_resolve, reject) => {
            init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
          }),
      ),
    );
    const done = downloadToFile("https://files.example/slow", "slow.pdf").catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(state.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(await done).toMatchObject({ name: "AbortError" });
  });
});

describe("outside the desktop shell", () => {
  it("hands blobs and addresses to the browser's download under the given name", async () => {
    state.desktop = false;
    const clicked: { href: string; download: string }[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.href, download: this.download });
    });
    URL.createObjectURL = vi.fn(() => "blob:http://localhost/1");
    URL.revokeObjectURL = vi.fn();
    await saveFile(new Blob(["x"]), "Week 1/2.pdf");
    await downloadToFile("https://files.example/a.pdf", "a.pdf");
    expect(clicked).toEqual([
      { href: "blob:http://localhost/1", download: "Week 1/2.pdf" },
      { href: "https://files.example/a.pdf", download: "a.pdf" },
    ]);
    expect(state.calls).toEqual([]);
    expect(document.querySelectorAll("a").length).toBe(0);
    click.mockRestore();
  });
});
