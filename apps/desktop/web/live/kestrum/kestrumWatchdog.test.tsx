import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@shell/lib/logger", async () => (await import("./testing/recorders")).loggerModule);
const api = vi.hoisted(() => ({ getKestrum: vi.fn() }));
vi.mock("./kestrumsApi", async (real) => ({ ...(await real<typeof import("./kestrumsApi")>()), ...api }));

import { logs } from "./testing/recorders";
import type { Kestrum, KestrumDeviceError } from "./kestrumsApi";
import { kestrumWatchdogVerdict, useRecordingWatchdog, type KestrumWatchdogAlert } from "./useRecordingWatchdog";
import { kestrum } from "./testing/kestrumFixtures";

const live = kestrum({
  status: "recording",
  activeSession: { sessionId: "r1", title: null, isMine: true, startedAt: null },
});
const offline = kestrum({ isOnline: false });
const idle = kestrum();
const theirs = kestrum({
  status: "recording",
  activeSession: { sessionId: "x", title: null, isMine: false, startedAt: null },
});
const err = (at: string, sessionId = "r1"): KestrumDeviceError => ({ sessionId, stage: "upload", message: null, at });
const FAIL = new Error("network");

beforeEach(() => {
  logs.length = 0;
  api.getKestrum.mockReset();
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});
afterEach(() => vi.useRealTimers());

/** Answers the polls in order and reports what the page would see after each. */
async function watch(answers: (Kestrum | Error)[], options: { seenLive?: boolean } = {}) {
  const queue = [...answers];
  api.getKestrum.mockImplementation(() => {
    const next = queue.shift() ?? idle;
    return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
  });
  const alerts: KestrumWatchdogAlert[] = [];
  const hook = renderHook(
    (p: { recordingId: string | null }) =>
      useRecordingWatchdog({ kestrumId: "k1", recordingId: p.recordingId, onAlert: (a) => alerts.push(a) }),
    { initialProps: { recordingId: "r1" as string | null } },
  );
  if (options.seenLive) act(() => hook.result.current.markSeenLive());
  const offlineAfter: boolean[] = [];
  for (let i = 0; i < answers.length; i++) {
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    offlineAfter.push(hook.result.current.kestrumOffline);
  }
  return { alerts, offlineAfter, hook };
}

describe("kestrumWatchdogVerdict", () => {
  it.each([
    ["offline", "offline", offline, false],
    ["recording its own", "ok", live, false],
    ["recording another", "preempted", theirs, false],
    ["recording without a session", "ok", kestrum({ status: "paused" }), false],
    ["idle before seen live", "ok", idle, false],
    ["idle after seen live", "ended", idle, true],
  ] as const)("%s gives %s", (_n, verdict, k, seen) => expect(kestrumWatchdogVerdict(k, "r1", seen)).toBe(verdict));
});

describe("useRecordingWatchdog", () => {
  it.each([
    ["offline once", [offline], [false]],
    ["offline twice, then back", [offline, offline, live], [false, true, false]],
    ["offline, failure, offline", [offline, FAIL, offline], [false, false, true]],
  ])("%s", async (_n, answers, expected) => {
    const { offlineAfter } = await watch(answers);
    expect(offlineAfter).toEqual(expected);
  });

  it("raises ended once after two idle answers when seen live; an offline answer restarts the count", async () => {
    const { alerts } = await watch([idle, offline, idle, idle, idle], { seenLive: true });
    expect(alerts).toEqual([{ kind: "endedExternally", deviceError: null }]);
  });

  it("right after a start an idle device is fine until seen live", async () => {
    const { alerts } = await watch([idle, idle, idle]);
    expect(alerts).toEqual([]);
  });

  it("raises preempted once", async () => {
    const { alerts } = await watch([live, theirs, theirs]);
    expect(alerts).toEqual([{ kind: "preempted" }]);
  });

  it("passes on a device error once per at, for this recording only, before the ended alert of the same poll", async () => {
    const withError = (at: string, sessionId?: string) => kestrum({ ...idle, deviceError: err(at, sessionId) });
    const { alerts } = await watch(
      [
        kestrum({ ...live, deviceError: err("t1") }),
        kestrum({ ...live, deviceError: err("t1") }),
        kestrum({ ...live, deviceError: err("t9", "other") }),
        withError("t2"),
        withError("t3"),
      ],
      { seenLive: true },
    );
    expect(alerts).toEqual([
      { kind: "deviceError", deviceError: err("t1") },
      { kind: "deviceError", deviceError: err("t2") },
      { kind: "deviceError", deviceError: err("t3") },
      { kind: "endedExternally", deviceError: err("t3") },
    ]);
  });

  it("reads 18 grace polls after the recording stops, passing on only new errors for it", async () => {
    const { alerts, hook } = await watch([kestrum({ ...live, deviceError: err("t1") })]);
    api.getKestrum.mockReset().mockResolvedValue(kestrum({ ...idle, deviceError: err("t1") }));
    hook.rerender({ recordingId: null });
    await act(() => vi.advanceTimersByTimeAsync(10_000 * 5));
    api.getKestrum.mockResolvedValue(kestrum({ ...idle, deviceError: err("t2") }));
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    api.getKestrum.mockResolvedValue(kestrum({ ...idle, deviceError: err("t3") }));
    await act(() => vi.advanceTimersByTimeAsync(10_000 * 30));
    expect(api.getKestrum).toHaveBeenCalledTimes(18);
    expect(alerts).toEqual([
      { kind: "deviceError", deviceError: err("t1") },
      { kind: "deviceError", deviceError: err("t2") },
      { kind: "deviceError", deviceError: err("t3") },
    ]);
    expect(alerts.some((a) => a.kind === "endedExternally")).toBe(false);
  });

  it("aborts the read in flight and ignores it when the page goes away", async () => {
    let signal: AbortSignal | undefined;
    api.getKestrum.mockImplementation((_id: string, s: AbortSignal) => {
      signal = s;
      return new Promise(() => {});
    });
    const hook = renderHook(() => useRecordingWatchdog({ kestrumId: "k1", recordingId: "r1", onAlert: () => {} }));
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    hook.unmount();
    expect(signal?.aborted).toBe(true);
    expect(logs).toEqual([]);
  });
});
