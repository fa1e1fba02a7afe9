import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const toast = vi.hoisted(() => ({
  success: vi.fn(),
  error: vi.fn(),
  loading: vi.fn(() => "loading-1"),
  dismiss: vi.fn(),
}));
vi.mock("sonner", () => ({ toast }));
const logged = vi.hoisted(() => [] as string[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = (level: string) => (message: string) => void logged.push(`${level} [${name}] ${message}`);
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { FileSaveError } from "@shell/platform/saveFile";
import { supplementaryUploads } from "../viewer/SessionViewer";
import { convertHeicIfNeeded, isHeicFile, setHeicConverterLoaderForTests } from "@shell/lib/heic";
import {
  runSupplementaryBatch,
  SupplementarySlots,
  SupplementaryDialog,
  type BatchSteps,
  type SupplementaryDialogProps,
  type SupplementaryUpload,
} from "../../media/supplementary/SupplementaryDialog";

const file = (name: string, type: string, body = "x") => new File([body], name, { type, lastModified: 1234 });
const listed = (n: number, mimeType = "application/pdf"): SupplementaryUpload[] =>
  Array.from({ length: n }, (_, i) => ({
    id: `f${i}`,
    mimeType,
    filename: `File ${i}.pdf`,
    sizeBytes: 1024 * (i + 1),
  }));

const jpegConverter = () => vi.fn(async () => new Blob(["jpeg"], { type: "image/jpeg" }));

beforeEach(() => {
  for (const f of Object.values(toast)) f.mockClear();
  logged.length = 0;
});
afterEach(() => setHeicConverterLoaderForTests(null));

function batch(listedAtStart: number, convert: BatchSteps["convert"] = async (f) => f) {
  const events: string[] = [];
  const sent: File[] = [];
  const steps: BatchSteps = {
    listedAtStart,
    upload: async (f) => {
      events.push(`start ${f.name}`);
      sent.push(f);
      await new Promise((r) => setTimeout(r, 1));
      if (f.name.startsWith("fail")) throw new Error("refused");
      events.push(`end ${f.name}`);
    },
    convert,
    onProgress: () => undefined,
    notify: {
      limit: () => events.push("limit"),
      blocked: () => events.push("blocked"),
      converting: () => {
        events.push("converting");
        return () => events.push("dismissed");
      },
      uploaded: (name) => events.push(`uploaded ${name}`),
      failed: (name) => events.push(`failed ${name}`),
    },
  };
  return { steps, events, sent };
}

describe("adding a batch of files", () => {
  it.each<[string, number, File[], string[]]>([
    [
      "four listed and three dropped: one upload, then the limit",
      4,
      [file("a.png", "image/png"), file("b.png", "image/png"), file("c.png", "image/png")],
      ["start a.png", "end a.png", "uploaded a.png", "limit"],
    ],
    [
      "a PDF, an MP3 and a PNG: the MP3 is refused, the others go one after another",
      0,
      [file("a.pdf", "application/pdf"), file("b.mp3", "audio/mpeg"), file("c.png", "image/png")],
      ["start a.pdf", "end a.pdf", "uploaded a.pdf", "blocked", "start c.png", "end c.png", "uploaded c.png"],
    ],
    [
      "a refused upload does not count towards the limit",
      4,
      [file("fail.pdf", "application/pdf"), file("b.pdf", "application/pdf"), file("c.pdf", "")],
      ["start fail.pdf", "failed fail.pdf", "start b.pdf", "end b.pdf", "uploaded b.pdf", "limit"],
    ],
    ["more than five listed: only the limit", 7, [file("a.pdf", "application/pdf")], ["limit"]],
    ["a video is refused", 0, [file("v.webm", "video/webm")], ["blocked"]],
  ])("%s", async (_name, atStart, files, expected) => {
    const { steps, events } = batch(atStart);
    await runSupplementaryBatch(files, steps);
    expect(events).toEqual(expected);
  });

  it("two quick drops share the five slots: four listed and two drops of two store one file", async () => {
    let listed = ["l1", "l2", "l3", "l4"];
    const slots = new SupplementarySlots(() => listed);
    let n = 0;
    const drops = [batch(4), batch(4)].map((b) => {
      b.steps.slots = slots;
      const upload = b.steps.upload;
      b.steps.upload = async (f, report, created) => {
        await upload(f, report, created);
        return `new-${++n}`;
      };
      return b;
    });
    const pngs = (a: string, b: string) => [file(a, "image/png"), file(b, "image/png")];
    await Promise.all([
      runSupplementaryBatch(pngs("a.png", "b.png"), drops[0]!.steps),
      runSupplementaryBatch(pngs("c.png", "d.png"), drops[1]!.steps),
    ]);
    expect([...drops[0]!.sent, ...drops[1]!.sent].map((f) => f.name)).toEqual(["a.png"]);
    expect(drops[1]!.events).toEqual(["limit"]);
    // The refreshed list shows the new file: it is not counted twice, and a deleted one frees its slot.
    listed = [...listed, "new-1"];
    expect(slots.held()).toBe(5);
    slots.forget("new-1");
    listed = listed.slice(0, 4);
    expect(slots.held()).toBe(4);
  });

  // The service lists a file's record from the moment it is made, so the
  // list the dialog re-reads may show files still being sent.
  it("a file being sent that the refreshed list already shows is counted once", async () => {
    let listed = ["l1", "l2"];
    const slots = new SupplementarySlots(() => listed);
    const finishers: (() => void)[] = [];
    const picks = ["x1.pdf", "x2.pdf", "x3.pdf"].map((name, i) => {
      const b = batch(2);
      b.steps.slots = slots;
      b.steps.upload = (_f, _report, created) => {
        created(`x${i + 1}`);
        listed = [...listed, `x${i + 1}`];
        return new Promise((resolve) => finishers.push(() => resolve(`x${i + 1}`)));
      };
      return { b, done: runSupplementaryBatch([file(name, "application/pdf")], b.steps) };
    });
    await vi.waitFor(() => expect(finishers).toHaveLength(3));
    expect(slots.held()).toBe(5);
    finishers.forEach((finish) => finish());
    await Promise.all(picks.map((p) => p.done));
    expect(picks.map((p) => p.b.events)).toEqual(["x1.pdf", "x2.pdf", "x3.pdf"].map((name) => [`uploaded ${name}`]));
    expect(slots.held()).toBe(5);
  });

  it("a sent file deleted elsewhere frees its slot once the list no longer shows it", async () => {
    let listed = ["l1", "l2", "l3", "l4"];
    const slots = new SupplementarySlots(() => listed);
    const b = batch(4);
    b.steps.slots = slots;
    b.steps.upload = async () => "new-1";
    await runSupplementaryBatch([file("a.pdf", "application/pdf")], b.steps);
    // Not listed yet: the sent file still holds its slot.
    expect(slots.held()).toBe(5);
    listed = [...listed, "new-1"];
    expect(slots.held()).toBe(5);
    // Deleted from the session's details, not from this dialog.
    listed = listed.filter((id) => id !== "new-1");
    expect(slots.held()).toBe(4);
  });

  it.each<[string, string | null, number]>([
    ["a failed send whose record stays listed counts once, by the list", "rec", 3],
    ["a failed send the service made no record of frees its slot", null, 2],
  ])("%s", async (_name, record, held) => {
    let listed = ["l1", "l2"];
    const slots = new SupplementarySlots(() => listed);
    const b = batch(2);
    b.steps.slots = slots;
    b.steps.upload = async (_f, _report, created) => {
      if (record) {
        created(record);
        listed = [...listed, record];
      }
      throw new Error("refused");
    };
    await runSupplementaryBatch([file("a.pdf", "application/pdf")], b.steps);
    expect(b.events).toEqual(["failed a.pdf"]);
    expect(slots.held()).toBe(held);
  });

  it("a HEIC photo is converted first and named so in the toast; a failed conversion sends the original", async () => {
    const converted = file("IMG_0001.jpg", "image/jpeg");
    const ok = batch(0, async () => converted);
    await runSupplementaryBatch([file("IMG_0001.HEIC", "")], ok.steps);
    expect(ok.events).toEqual([
      "converting",
      "dismissed",
      "start IMG_0001.jpg",
      "end IMG_0001.jpg",
      "uploaded IMG_0001.jpg",
    ]);
    expect(ok.sent[0]).toBe(converted);

    const original = file("broken.heic", "image/heic");
    const failing = batch(0, () => Promise.reject(new Error("not a HEIF file")));
    await runSupplementaryBatch([original], failing.steps);
    expect(failing.events.slice(0, 2)).toEqual(["converting", "dismissed"]);
    expect(failing.sent[0]).toBe(original);
  });
});

describe("HEIC conversion", () => {
  it.each([
    ["IMG_0001.HEIC", "", "IMG_0001.jpg"],
    ["photo.png", "image/heif", "photo.png"],
    ["clip.bin", "image/heif-sequence", "clip.bin"],
    ["Holiday.heif", "image/heic-sequence", "Holiday.jpg"],
    ["IMG", "image/heic", "IMG"],
  ])("%s (%j) becomes %s of type image/jpeg with its time kept", async (name, type, out) => {
    const convert = jpegConverter();
    setHeicConverterLoaderForTests(async () => convert);
    const source = file(name, type);
    expect(isHeicFile(source)).toBe(true);
    const result = await convertHeicIfNeeded(source);
    expect([result.name, result.type, result.lastModified]).toEqual([out, "image/jpeg", 1234]);
    expect(convert).toHaveBeenCalledWith({ blob: source, type: "image/jpeg", quality: 0.92 });
  });

  it("a PNG or a PDF is answered as it is and never loads the converter", async () => {
    const load = vi.fn(async () => jpegConverter());
    setHeicConverterLoaderForTests(load);
    for (const f of [file("a.png", "image/png"), file("b.pdf", "application/pdf"), file("heic.txt", "text/plain")])
      expect(await convertHeicIfNeeded(f)).toBe(f);
    expect(load).not.toHaveBeenCalled();
  });

  it("loads the converter once; a refused photo is logged and thrown on", async () => {
    const convert = vi.fn(async (): Promise<Blob> => {
      throw new Error("bad box");
    });
    const load = vi.fn(async () => convert);
    setHeicConverterLoaderForTests(load);
    await expect(convertHeicIfNeeded(file("a.heic", ""))).rejects.toThrow("bad box");
    await expect(convertHeicIfNeeded(file("b.heic", ""))).rejects.toThrow("bad box");
    expect(load).toHaveBeenCalledTimes(1);
    expect(logged.filter((l) => l === "warn [heic] HEIC conversion failed")).toHaveLength(2);
  });
});

function dialog(over: Partial<SupplementaryDialogProps> = {}) {
  const props: SupplementaryDialogProps = {
    open: true,
    onOpenChange: vi.fn(),
    sessionId: "s1",
    sessionTitle: "Organic Chemistry, week 3",
    existingUploads: listed(2),
    onUpload: vi.fn(async () => "new-id"),
    onDelete: vi.fn(async () => undefined),
    onDownload: vi.fn(async () => "http://127.0.0.1/file"),
    ...over,
  };
  const view = render(<SupplementaryDialog {...props} />);
  const zone = () => document.querySelector<HTMLElement>("[data-drop-zone]")!;
  const drop = (files: File[]) => fireEvent.drop(zone(), { dataTransfer: { files, types: ["Files"] } });
  const choose = (f: File) =>
    fireEvent.change(screen.getByLabelText("Select a supplementary file"), { target: { files: [f] } });
  return { props, view, zone, drop, choose };
}

describe("the supplementary dialog", () => {
  it("shows the title, the session, the rows with badge and size and the slots left", () => {
    dialog();
    const d = screen.getByRole("dialog");
    expect(within(d).getByText("Supplementary Materials")).toBeInTheDocument();
    expect(within(d).getByText("Organic Chemistry, week 3")).toBeInTheDocument();
    expect(within(d).getByText("Files (2/5)")).toBeInTheDocument();
    expect(within(d).getByText("3 slots remaining")).toBeInTheDocument();
    expect(within(d).getAllByText("PDF")).toHaveLength(2);
    expect(within(d).getByText("2.0 KB")).toBeInTheDocument();
    expect(within(d).getByRole("button", { name: "Choose file" })).toBeInTheDocument();
    // No close button of its own: Escape or a click outside asks the opener.
    expect(within(d).queryByRole("button", { name: "Close" })).toBeNull();
  });

  it("reports the upload's progress, names the file in its toast and takes the same file twice", async () => {
    let report!: (current: number, total: number) => void;
    let finish!: () => void;
    const onUpload = vi.fn(
      (_s: string, _f: File, onProgress: (c: number, t: number) => void) =>
        new Promise<string>((resolve) => {
          report = onProgress;
          finish = () => resolve("u1");
        }),
    );
    const { choose } = dialog({ onUpload });
    const pdf = file("Handout.pdf", "application/pdf");
    choose(pdf);
    expect(await screen.findByRole("status")).toHaveTextContent("Uploading...");
    act(() => report(2, 3));
    expect(screen.getByRole("status")).toHaveTextContent("Uploading part 2 of 3");
    await act(async () => finish());
    expect(toast.success).toHaveBeenCalledWith("'Handout.pdf' uploaded");
    expect(screen.queryByRole("status")).toBeNull();
    choose(pdf);
    await waitFor(() => expect(onUpload).toHaveBeenCalledTimes(2));
    expect(onUpload.mock.calls.map((c) => [c[0], c[1]])).toEqual([
      ["s1", pdf],
      ["s1", pdf],
    ]);
  });

  it("four listed, two quick drops of two files each: one file is stored, the rest meet the limit", async () => {
    const finishers: (() => void)[] = [];
    const onUpload = vi.fn(
      () => new Promise<string>((resolve) => finishers.push(() => resolve(`new-${finishers.length}`))),
    );
    const { drop } = dialog({ existingUploads: listed(4), onUpload });
    drop([file("a.png", "image/png"), file("b.png", "image/png")]);
    drop([file("c.png", "image/png"), file("d.png", "image/png")]);
    await waitFor(() => expect(onUpload).toHaveBeenCalledTimes(1));
    await act(async () => finishers.forEach((f) => f()));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Maximum of 5 supplementary files reached"));
    expect(onUpload).toHaveBeenCalledTimes(1);
  });

  it("two listed, three quick picks whose records the refreshed list shows while they are sent: all three are stored", async () => {
    const finishers: (() => void)[] = [];
    let uploads = listed(2);
    const onUpload = vi.fn(
      (_s: string, f: File, _p: (c: number, t: number) => void, onCreated?: (id: string) => void) =>
        new Promise<string>((resolve) => {
          const id = `new-${finishers.length}`;
          onCreated?.(id);
          uploads = [...uploads, { id, mimeType: f.type, filename: f.name, sizeBytes: 1 }];
          finishers.push(() => resolve(id));
        }),
    );
    const { props, view, choose } = dialog({ existingUploads: uploads, onUpload });
    for (const n of [1, 2, 3]) {
      choose(file(`Extra ${n}.pdf`, "application/pdf"));
      await waitFor(() => expect(onUpload).toHaveBeenCalledTimes(n));
      // The opener re-read the session while the file is still being sent.
      view.rerender(<SupplementaryDialog {...props} existingUploads={uploads} />);
    }
    await act(async () => finishers.forEach((f) => f()));
    await waitFor(() => expect(toast.success).toHaveBeenCalledTimes(3));
    expect(toast.error).not.toHaveBeenCalled();
    expect(screen.getByText("Files (5/5)")).toBeInTheDocument();
    choose(file("Extra 4.pdf", "application/pdf"));
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Maximum of 5 supplementary files reached"));
    expect(onUpload).toHaveBeenCalledTimes(3);
  });

  it("a dropped HEIC photo goes as a JPEG after the converting toast", async () => {
    setHeicConverterLoaderForTests(async () => jpegConverter());
    const { props, drop } = dialog();
    drop([file("IMG_0001.HEIC", "")]);
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith("'IMG_0001.jpg' uploaded"));
    const sent = vi.mocked(props.onUpload).mock.calls[0]![1];
    expect([sent.name, sent.type]).toEqual(["IMG_0001.jpg", "image/jpeg"]);
    expect(toast.loading).toHaveBeenCalledWith("Converting iPhone photo...");
    expect(toast.dismiss).toHaveBeenCalledWith("loading-1");
  });

  it("a failed upload warns and names the file", async () => {
    const { drop } = dialog({ onUpload: vi.fn(() => Promise.reject(new Error("offline"))) });
    drop([file("Notes.docx", "")]);
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith("Failed to upload 'Notes.docx'"));
    expect(logged).toContain("warn [SupplementaryDialog] Failed to upload supplementary file");
  });

  it("at its limit the zone is dimmed, offers no button and ignores drops; over five all rows show and 0 slots", () => {
    const { props, zone, drop } = dialog({ existingUploads: listed(6) });
    expect(zone()).toHaveAttribute("data-full");
    expect(zone().className).toContain("cursor-not-allowed");
    expect(screen.getByText("Maximum of 5 supplementary files reached")).toBeInTheDocument();
    expect(screen.getByText("0 slots remaining")).toBeInTheDocument();
    expect(screen.getByText("Files (6/5)")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Choose file" })).toBeNull();
    expect(document.querySelectorAll("[data-supplementary-row]")).toHaveLength(6);
    drop([file("a.pdf", "application/pdf")]);
    expect(props.onUpload).not.toHaveBeenCalled();
  });

  it("audio and video uploads are not listed; a PDF session's own document is listed and counted", () => {
    const uploads = supplementaryUploads([
      detailUpload({ id: "m", type: "cv-desktop-recording", mimeType: "audio/webm", title: "Lecture" }),
      detailUpload({ id: "d", type: "cv-document", mimeType: "application/pdf", title: "Slides", fileSize: 2048 }),
      detailUpload({ id: "n", type: "cv-supplementary", mimeType: "text/plain", title: null }),
    ]);
    dialog({ existingUploads: uploads });
    expect(screen.getByText("Files (2/5)")).toBeInTheDocument();
    expect(screen.getByText("Slides")).toBeInTheDocument();
    expect(screen.getByText("Untitled")).toBeInTheDocument();
    expect(screen.queryByText("Lecture")).toBeNull();
  });

  it.each([
    [
      "a file that could not be written",
      () => new FileSaveError("denied"),
      "Couldn't save there — try Downloads, Documents, or Desktop.",
    ],
    ["any other failure", () => new Error("Download failed: 403 (no status text)"), "Could not download file"],
  ])("downloading %s shows its message", async (_name, failure, text) => {
    dialog({ onDownload: vi.fn(() => Promise.reject(failure())) });
    fireEvent.click(screen.getAllByRole("button", { name: "Download" })[0]!);
    await waitFor(() => expect(toast.error).toHaveBeenCalledWith(text));
    expect(logged).toContain("warn [SupplementaryDialog] Failed to download supplementary file");
  });

  it("a running delete disables its row's button; the outcome is toasted either way", async () => {
    let fail!: (e: Error) => void;
    const onDelete = vi.fn(() => new Promise((_r, reject) => (fail = reject)));
    dialog({ onDelete });
    const first = () => screen.getAllByRole("button", { name: "Delete" })[0]!;
    fireEvent.click(first());
    expect(onDelete).toHaveBeenCalledWith("s1", "f0");
    expect(first()).toBeDisabled();
    expect(screen.getAllByRole("button", { name: "Delete" })[1]).toBeEnabled();
    await act(async () => fail(new Error("no")));
    expect(toast.error).toHaveBeenCalledWith("Could not delete file");
    expect(first()).toBeEnabled();
  });
});

function detailUpload(over: Partial<Parameters<typeof supplementaryUploads>[0][number]>) {
  return {
    id: "x",
    type: "cv-supplementary",
    mimeType: "application/pdf",
    status: "completed",
    duration: null,
    createdAt: "2026-01-01T00:00:00Z",
    cindaraProjectStatus: null,
    abstract: null,
    keywords: null,
    quiz: null,
    title: "x",
    fileSize: null,
    uploadSource: null,
    ...over,
  };
}
