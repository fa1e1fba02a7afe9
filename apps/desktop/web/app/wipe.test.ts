import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { registerAreas } from "@shell/areas/registry";
import { WIPE_ORDER } from "@shell/areas/wipeOrder";
import type { AreaDeclaration } from "@shell/areas/contract";
import { clearUserData } from "@shell/data/clearUserData";
import { getDataEpoch, isCurrentDataEpoch } from "@shell/data/dataEpoch";
import { readSessionLists, useSessionStore } from "../data/sessions/sessionStore";
import { sessionListKeys } from "../data/sessions/listKeys";
import { queryClient } from "@shell/routes/queryClient";
import { readFolders, useFolderStore } from "../data/sessions/folderStore";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { useSearchHistoryStore } from "@shell/stores/searchHistoryStore";
import { useDashboardSearchStore } from "@shell/stores/dashboardSearchStore";
import { startTestStandin, storeTokensFor, waitFor, type Standin, freshClient } from "@shell/test/standin";
import { useRecordingActivityStore } from "../recording/stores/recordingActivityStore";
import { useUploadRecoveryStore } from "../data/recovery/uploadRecoveryStore";
import { useKestrumStore } from "../live/kestrum/kestrumStore";
import { AREAS } from "./areas";

const ENTRY_FIELDS = {
  type: "recording",
  title: "Lecture",
  filename: "recording.webm",
  mimeType: "audio/webm",
  durationMs: null,
  blobSizeBytes: 1,
} as const;

// The wipe's steps, in the order the sign-out must run them.
const EXPECTED_ORDER = [
  "localStorage (initial sweep)",
  "recording in progress",
  "upload recovery",
  "upload recovery flush",
  "sessions",
  "folders",
  "instructor",
  "note-taker status",
  "navigation history",
  "dashboard search",
  "popped-out panels",
  "active recording",
  "upload progress",
  "screen share choice",
  "transcript cache",
  "waveform cache",
  "speaker customisations",
  "search history",
  "onboarding",
  "UI preferences",
  "reading voice",
  "session prefetch cache",
  "native recording files",
  "desktop log files",
  "recovery database",
  "pop-out windows",
  "localStorage (final sweep)",
];
const PRESERVING_SKIPS = ["upload recovery", "native recording files", "desktop log files", "recovery database"];

/** Every order of the areas: registration order must not change the wipe. */
function permutations<T>(items: readonly T[]): T[][] {
  if (items.length <= 1) return [[...items]];
  return items.flatMap((item, i) =>
    permutations([...items.slice(0, i), ...items.slice(i + 1)]).map((rest) => [item, ...rest]),
  );
}

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());

beforeEach(() => {
  registerAreas(AREAS);
  freshClient(standin);
  useSessionStore.getState().reset();
  useFolderStore.getState().reset();
});

const OLD_USER_KEYS = [
  "cv-ui",
  "cv-onboarding",
  "cv-onboarding-offered",
  "cv-search-history",
  "cv-reading-voice",
  "cv-transcript-cache",
  "cv-waveform-cache",
  "cv-speakers",
  "cv-something-new",
];
const ALWAYS_KEPT = [
  "cv-theme",
  "cv-zoom",
  "cv-data-owner",
  "cv-data-owner-salt",
  "cv-screen-recording-preferences",
  "cv-wipe-recordings-pending",
  "cv-session-hint",
];
const RECORDING_KEYS = ["cv-upload-recovery", "cv-bookmarks-rec-1", "cv-bookmarks-rec-2"];

function fillStorage() {
  for (const k of [...OLD_USER_KEYS, ...ALWAYS_KEPT, ...RECORDING_KEYS])
    localStorage.setItem(
      k,
      k === "cv-wipe-recordings-pending" ? JSON.stringify({ requestedAt: 1, attempts: 0, recordingIds: [] }) : "{}",
    );
  localStorage.setItem("accessToken", "kept-by-the-sweep");
  localStorage.setItem("other-app", "x");
}

const cvKeys = () =>
  Object.keys(localStorage)
    .filter((k) => k.startsWith("cv-"))
    .sort();

describe("the wipe's order", () => {
  it("is the fixed list, whatever order the areas register in", () => {
    expect([...WIPE_ORDER]).toEqual(EXPECTED_ORDER);
    const orders = permutations(AREAS);
    expect(orders).toHaveLength(120);
    for (const order of orders) {
      registerAreas(order);
      expect(clearUserData()).toEqual(EXPECTED_ORDER);
      expect(clearUserData({ preserveRecordings: true })).toEqual(
        EXPECTED_ORDER.filter((n) => !PRESERVING_SKIPS.includes(n)),
      );
    }
  });

  it("runs the steps themselves in that order, not only their names", () => {
    const ran: string[] = [];
    const spy = (name: (typeof WIPE_ORDER)[number]) => ({ name, run: () => void ran.push(name) });
    const late: AreaDeclaration = { name: "notes", wipeSteps: [spy("pop-out windows"), spy("sessions")] };
    const early: AreaDeclaration = {
      name: "live",
      wipeSteps: [spy("recording in progress"), spy("speaker customisations")],
    };
    registerAreas([late, early]);
    expect(clearUserData()).toEqual([
      "localStorage (initial sweep)",
      "recording in progress",
      "sessions",
      "navigation history",
      "dashboard search",
      "speaker customisations",
      "search history",
      "onboarding",
      "UI preferences",
      "reading voice",
      "pop-out windows",
      "localStorage (final sweep)",
    ]);
    expect(ran).toEqual(["recording in progress", "sessions", "speaker customisations", "pop-out windows"]);
  });

  it.each([
    [
      "a step two areas both claim",
      [
        { name: "live", wipeSteps: [{ name: "sessions", run() {} }] },
        { name: "library", wipeSteps: [{ name: "sessions", run() {} }] },
      ],
      /declared by both/,
    ],
    [
      "a step the shell runs itself",
      [{ name: "live", wipeSteps: [{ name: "onboarding", run() {} }] }],
      /the shell's own wipe step "onboarding"/,
    ],
    [
      "a step with no place in the order",
      [{ name: "live", wipeSteps: [{ name: "cookies", run() {} }] }],
      /unknown wipe step "cookies"/,
    ],
    ["an area registered twice", [{ name: "live" }, { name: "live" }], /registered twice/],
  ])("refuses %s", (_name, areas, message) => {
    expect(() => {
      registerAreas(areas as AreaDeclaration[]);
      clearUserData();
    }).toThrow(message);
  });
});

describe("clearUserData", () => {
  it.each([
    ["without preserving", false, ALWAYS_KEPT],
    ["preserving recordings", true, [...ALWAYS_KEPT, ...RECORDING_KEYS]],
  ])(
    "%s leaves only the kept cv- keys, even for stores that rewrite theirs on reset",
    (_name, preserveRecordings, kept) => {
      fillStorage();
      useUiPreferencesStore.setState({ settingsOpen: true });
      clearUserData({ preserveRecordings });
      expect(cvKeys()).toEqual([...kept].sort());
      expect(localStorage.getItem("other-app")).toBe("x");
      expect(localStorage.getItem("accessToken")).toBe("kept-by-the-sweep");
    },
  );

  it("resets the stores, advances the data epoch and empties the recovery store unless preserving", () => {
    const entry = { ...ENTRY_FIELDS, recoveryId: "r1", createdAt: Date.now(), upload: { ownerUserId: "u1" } };
    useUploadRecoveryStore.setState({ pendingSessions: [entry], strippedUploadRecoveryIds: new Set(["r1"]) });
    useRecordingActivityStore.getState().activate("s1", "Lecture", "recording", 12);
    useDashboardSearchStore.getState().setQuery("physics");
    useKestrumStore.setState({ phase: "PREVIEWING", recordingId: "r1", isRecording: true });
    useSessionStore.setState({ searchQuery: "x", perPage: 20 });
    queryClient.setQueryData(sessionListKeys.ownPage({ perPage: 20, page: 1 }), {
      sessions: [],
      pagination: null,
      matchingFolderIds: [],
    });
    useSearchHistoryStore.setState({ history: { "dashboard-sessions": ["a"], archive: ["b"] } });
    const epoch = getDataEpoch();

    clearUserData({ preserveRecordings: true });
    expect(isCurrentDataEpoch(epoch)).toBe(false);
    expect(useUploadRecoveryStore.getState().pendingSessions).toEqual([entry]);
    expect(useRecordingActivityStore.getState()).toMatchObject({ isActive: false, state: "idle", localSessionId: "" });
    expect(useDashboardSearchStore.getState().query).toBe("");
    expect(useKestrumStore.getState()).toMatchObject({ phase: "STANDBY", isRecording: false });
    expect(readSessionLists()).toMatchObject({ pages: {}, searchQuery: "", perPage: 5 });
    expect(queryClient.getQueryCache().findAll({ queryKey: sessionListKeys.all })).toEqual([]);
    expect(Object.values(useSearchHistoryStore.getState().history).every((l) => l.length === 0)).toBe(true);
    expect(Object.keys(useSearchHistoryStore.getState().history)).toHaveLength(5);

    clearUserData();
    expect(useUploadRecoveryStore.getState().pendingSessions).toEqual([]);
    expect(useUploadRecoveryStore.getState().strippedUploadRecoveryIds.size).toBe(0);
  });

  it("a store reset that throws is logged and skipped; the rest of the wipe still runs", () => {
    const warn = vi.spyOn(console, "warn");
    const reset = useFolderStore.getState().reset;
    useFolderStore.setState({
      reset: () => {
        throw new Error("boom");
      },
    });
    useDashboardSearchStore.getState().setQuery("kept?");
    localStorage.setItem("cv-ui", "{}");
    try {
      expect(() => clearUserData()).not.toThrow();
    } finally {
      useFolderStore.setState({ reset });
    }
    expect(useDashboardSearchStore.getState().query).toBe("");
    expect(localStorage.getItem("cv-ui")).toBeNull();
    warn.mockRestore();
  });

  it("a session list answered after the wipe leaves the session store empty", async () => {
    await storeTokensFor(standin, "student");
    standin.control.addRule({ path: "/self/sessions/list", hold: "list", times: 2 });
    const sync = useSessionStore.getState().sync();
    const search = useSessionStore.getState().searchSessions("motion");
    await waitFor(() => standin.control.heldCount("list") === 2, "the held list requests");
    clearUserData({ preserveRecordings: true });
    standin.control.release("list");
    await Promise.all([sync, search]);
    expect(readSessionLists()).toMatchObject({
      pages: {},
      pagination: null,
      syncState: "idle",
      searchResults: null,
      searchState: "idle",
    });
    expect(standin.control.requests({ path: "/self/sessions/list" }).every((e) => e.status === 200)).toBe(true);
  });

  it("a failure answered after the wipe writes no error either", async () => {
    await storeTokensFor(standin, "student");
    standin.control.addRule({ path: "/self/folders/list", status: 500, hold: "folders" });
    const sync = useFolderStore.getState().sync();
    await waitFor(() => standin.control.heldCount("folders") === 1, "the held folder list");
    clearUserData({ preserveRecordings: true });
    standin.control.release("folders");
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await sync;
    expect(readFolders()).toMatchObject({ syncState: "idle", error: null, folders: [] });
  });
});
