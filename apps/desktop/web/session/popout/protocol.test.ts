import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeDesktop } from "./fakeDesktop";
import { createPopoutBus } from "./popoutBus";
import {
  checkSnapshotSlices,
  createSnapshotOrder,
  createSnapshotReader,
  fromPopout,
  PopoutEventNames,
  popoutHelloSchema,
  popoutLifecycleSchema,
  seekRequestSchema,
  snapshotEnvelopeSchema,
  MALFORMED_SLICES_WARNING,
  UNRECOGNISED_PROTOCOL_WARNING,
} from "./protocol";

const logs = vi.hoisted(() => [] as { name: string; level: string; message: string; data: unknown }[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = (level: string) => (message: string, data?: unknown) => void logs.push({ name, level, message, data });
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));
const warnings = () => logs.filter((l) => l.level === "warn").map((l) => l.message);

const bookmark = { id: "b1", timestamp: 1200, wordIndex: 3, colour: "green", updatedAt: "2026-01-01T00:00:00Z" };
const playback = { currentTimeMs: 1000, isPlaying: true, durationMs: null };
const transcript = { names: { "0": "Ada" }, colours: { "0": "blue" }, showSpeakers: true, showTimestamps: false };

beforeEach(() => {
  logs.length = 0;
});

describe("snapshot slices", () => {
  it.each([
    ["playback with durationMs null", { playback }, ["playback"], []],
    ["playback without durationMs", { playback: { currentTimeMs: 1, isPlaying: false } }, [], ["playback"]],
    ["playback at 2x", { playback: { ...playback, playbackRate: 2 } }, ["playback"], []],
    ["playback at a speed of 0", { playback: { ...playback, playbackRate: 0 } }, [], ["playback"]],
    ["bookmarks []", { bookmarks: [] }, ["bookmarks"], []],
    [
      "one bookmark without updatedAt",
      { bookmarks: [bookmark, { ...bookmark, updatedAt: undefined }] },
      [],
      ["bookmarks"],
    ],
    ["a bookmark of an unknown colour", { bookmarks: [{ ...bookmark, colour: "mauve" }] }, [], ["bookmarks"]],
    ["transcript prefs", { transcript }, ["transcript"], []],
    ["transcript with a numeric name", { transcript: { ...transcript, names: { "0": 4 } } }, [], ["transcript"]],
    ["all three", { playback, bookmarks: [bookmark], transcript }, ["playback", "bookmarks", "transcript"], []],
    ["nothing", {}, [], []],
  ])("%s", (_name, slices, passed, failed) => {
    const r = checkSnapshotSlices({ protocolVersion: 1, sessionId: "s1", ...slices });
    expect(["playback", "bookmarks", "transcript"].filter((k) => k in r)).toEqual(passed);
    expect(r.failures.map((f) => f.slice)).toEqual(failed);
    for (const f of r.failures) expect(f.message).toMatch(/: /);
  });

  it("applies the good slice of a partly bad snapshot and warns once per listener", () => {
    const read = createSnapshotReader("s1", {
      debug() {},
      info() {},
      warn: (m, d) => logs.push({ name: "x", level: "warn", message: m, data: d }),
      error() {},
    });
    const bad = { protocolVersion: 1, sessionId: "s1", playback, bookmarks: [{ ...bookmark, updatedAt: undefined }] };
    expect(read(bad)).toEqual({ playback });
    expect(read({ ...bad, playback: { ...playback, currentTimeMs: 5 } })).toEqual({
      playback: { ...playback, currentTimeMs: 5 },
    });
    expect(warnings()).toEqual([MALFORMED_SLICES_WARNING]);
    expect((logs[0]!.data as { failures: { slice: string }[] }).failures[0]!.slice).toBe("bookmarks");
  });

  it("drops a slice that arrives after a newer one of the same sender, per slice, and starts again for a new sender", () => {
    const read = createSnapshotReader("s1", { debug() {}, info() {}, warn() {}, error() {} });
    const order = createSnapshotOrder("load-1");
    const [playing, paused, marks] = [order(), order(), order()];
    const at = (ms: number, isPlaying: boolean) => ({ ...playback, currentTimeMs: ms, isPlaying });
    const envelope = { protocolVersion: 1, sessionId: "s1" };
    // The pause overtakes the last playing snapshot on a busy machine.
    expect(read({ ...envelope, order: paused, playback: at(2750, false) })).toEqual({ playback: at(2750, false) });
    expect(read({ ...envelope, order: playing, playback: at(2600, true) })).toEqual({});
    // Another slice keeps its own count: the bookmarks sent after are read.
    expect(read({ ...envelope, order: marks, bookmarks: [bookmark] })).toEqual({ bookmarks: [bookmark] });
    // A full snapshot sent between the pause and the bookmarks gives only its newer slice.
    const between = { epoch: "load-1", seq: 2.5 };
    expect(read({ ...envelope, order: between, playback: at(2760, false), bookmarks: [] })).toEqual({
      playback: at(2760, false),
    });
    // The sender reloaded: its count starts again and is read.
    const next = createSnapshotOrder("load-2");
    expect(read({ ...envelope, order: next(), playback: at(0, false) })).toEqual({ playback: at(0, false) });
    // Without an order, a snapshot is read as it comes.
    expect(read({ ...envelope, playback: at(100, true) })).toEqual({ playback: at(100, true) });
  });

  it("discards every snapshot of another version, warning once, and ignores other sessions", () => {
    const log = {
      debug() {},
      info() {},
      warn: (m: string, d?: unknown) => logs.push({ name: "x", level: "warn", message: m, data: d }),
      error() {},
    };
    const read = createSnapshotReader("s1", log);
    for (let i = 0; i < 10; i++) expect(read({ protocolVersion: 2, sessionId: "s1", playback })).toBeNull();
    expect(read({ protocolVersion: 1, sessionId: "s2", playback })).toBeNull();
    expect(warnings()).toEqual([UNRECOGNISED_PROTOCOL_WARNING]);
    expect(logs[0]!.data).toEqual({ received: 2, expected: 1 });
  });
});

describe("received payloads", () => {
  async function listenerAt(
    event: string,
    schema: Parameters<ReturnType<typeof createPopoutBus>["listenValidated"]>[1],
  ) {
    const desktop = new FakeDesktop(["main"]);
    const bus = createPopoutBus(() => desktop.window("main")!.shell);
    const got: unknown[] = [];
    await bus.listenValidated(event, schema, (p) => got.push(p));
    return { send: (payload: unknown) => desktop.deliver(event, payload, "main"), got };
  }

  it("fails a protocolVersion given as text, every time, under its path", async () => {
    const { send, got } = await listenerAt(PopoutEventNames.sessionState, snapshotEnvelopeSchema);
    send({ protocolVersion: "1", sessionId: "s1", playback });
    send({ protocolVersion: "1", sessionId: "s1", playback });
    expect(got).toEqual([]);
    expect(warnings()).toHaveLength(2);
    expect(warnings()[0]!).toMatch(/^Dropped malformed cv:session-state payload: protocolVersion: /);
  });

  it("strips fields outside the record and drops a seek whose time is text", async () => {
    const { send, got } = await listenerAt(PopoutEventNames.seekRequest, seekRequestSchema);
    send({ sessionId: "s1", timeMs: 2500, extra: "gone" });
    send({ sessionId: "s1", timeMs: "2500" });
    expect(got).toEqual([{ sessionId: "s1", timeMs: 2500 }]);
    expect(warnings()).toEqual([expect.stringMatching(/^Dropped malformed cv:seek-request payload: timeMs: /)]);
  });

  it.each([
    ["panel id quiz", { panelId: "quiz" }, "panelId"],
    ["panel id aiNotes", { panelId: "aiNotes" }, "panelId"],
    ["an unknown state", { state: "gone" }, "state"],
    ["no window label", { windowLabel: undefined }, "windowLabel"],
  ])("drops a lifecycle event with %s", async (_n, change, path) => {
    const { send, got } = await listenerAt(PopoutEventNames.lifecycle, popoutLifecycleSchema);
    send({ sessionId: "s1", panelId: "notes", windowLabel: "panel-s1-notes", state: "ready", ...change });
    expect(got).toEqual([]);
    expect(warnings()[0]!).toContain(`cv:popout-lifecycle payload: ${path}: `);
  });

  it("names at most five problems", async () => {
    const { send } = await listenerAt(PopoutEventNames.lifecycle, popoutLifecycleSchema);
    send({ sessionId: 1, panelId: 2, windowLabel: 3, state: 4, sourceLabel: 5, more: 6 });
    expect(warnings()[0]!.split("; ")).toHaveLength(5);
  });

  it("takes a hello without a session, and only pop-out senders at main", () => {
    expect(popoutHelloSchema.parse({})).toEqual({});
    expect([undefined, "panel-s1-notes", "main", "other"].map((sourceLabel) => fromPopout({ sourceLabel }))).toEqual([
      true,
      true,
      false,
      false,
    ]);
  });
});
