import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { demoUserId, startTestStandin, storeTokensFor, waitFor, type Standin, freshClient } from "@shell/test/standin";
import {
  buildSessionListQuery,
  createSession,
  ensureRemoteSession,
  getNoteTakerInfo,
  getPublicNoteTakerInfo,
  getSession,
  listCaptionerAssignments,
  listSessionsPage,
  toLocalSession,
} from "./sessionsApi";
import { readSessionLists, useSessionStore } from "./sessionStore";
import { readFolders, useFolderStore } from "./folderStore";
import { sessionListKeys } from "./listKeys";
import { queryClient } from "@shell/routes/queryClient";

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  freshClient(standin, { reseed: true });
  useSessionStore.getState().reset();
  useFolderStore.getState().reset();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  await storeTokensFor(standin, "student");
});

const lastSearch = () => standin.control.requests({ path: "/self/sessions/list" }).at(-1)!.search;

describe("the session list query", () => {
  it.each([
    ["an empty query sends page size and number only", {}, "perPage=20&currentPage=1"],
    [
      "keys in their fixed order",
      {
        search: "a b",
        includeSessionsInFolders: "exclude",
        order: "asc",
        perPage: 5,
        orderBy: "title",
        includeArchived: "only",
        currentPage: 3,
        includeDeleted: "include",
      },
      "perPage=5&currentPage=3&orderBy=title&order=asc&includeArchived=only&includeDeleted=include&includeSessionsInFolders=exclude&search=a+b",
    ],
    ["blanks alone are no search", { search: "   " }, "perPage=20&currentPage=1"],
    [
      "the cut at 100 keeps an emoji whole",
      { search: `${"a".repeat(99)}\u{1F600}bc` },
      `perPage=20&currentPage=1&search=${"a".repeat(99)}%F0%9F%98%80`,
    ],
    [
      "the search is trimmed and form-encoded",
      { search: "  motion & forces " },
      "perPage=20&currentPage=1&search=motion+%26+forces",
    ],
  ] as const)("%s", (_n, query, expected) => {
    expect(buildSessionListQuery(query)).toBe(expected);
  });

  it("a 150-character search goes out as its first 100 (UTF-16 units)", async () => {
    const search = "é".repeat(60) + "x".repeat(90);
    await listSessionsPage({ search });
    const sent = new URLSearchParams(lastSearch()).get("search")!;
    expect(sent).toHaveLength(100);
    expect(sent).toBe(search.slice(0, 100));
  });
});

describe("session calls", () => {
  it("maps the service's sessions, dropping deleted uploads", () => {
    const s = toLocalSession({
      id: "s1",
      title: "T",
      createdAt: "c",
      updatedAt: "u",
      originalCreatedAt: "o",
      folderId: null,
      uploads: [
        { id: "u1", deletedAt: null, duration: 5 },
        { id: "u2", deletedAt: "2025-01-01" },
      ],
    });
    expect(s).toMatchObject({
      localId: "s1",
      remoteId: "s1",
      remoteIsShared: false,
      localDeletedAt: null,
      localArchivedAt: null,
    });
    expect(s.uploads.map((u) => u.id)).toEqual(["u1"]);
    expect(s.uploads[0]!.sizeBytes).toBeNull();
  });

  it("getSession answers null for 404 and percent-encodes the id", async () => {
    expect(await getSession("no/such?id")).toBeNull();
    expect(standin.control.requests().at(-1)!.path).toBe("/self/sessions/no%2Fsuch%3Fid");
    await storeTokensFor(standin, "notetaker");
    const own = [...standin.state.sessions.values()].find((s) => s.userId === demoUserId(standin, "student"))!;
    await expect(getSession(own.id)).rejects.toMatchObject({ status: 403 });
  });

  it("a creation whose answer was lost is found under the same id and renamed when asked", async () => {
    const localSessionId = "0b9c2d4e-5f60-4a1b-8c2d-3e4f5a6b7c8d";
    standin.control.addRule({ method: "POST", path: "/self/sessions", drop: true });
    await expect(createSession({ title: "Draft", localSessionId })).rejects.toBeInstanceOf(TypeError);
    expect(standin.state.sessions.get(localSessionId)?.title).toBe("Draft");
    const s = await ensureRemoteSession({ title: "Final title", localSessionId, renameOnReuse: true });
    expect(s).toMatchObject({ localId: localSessionId, title: "Final title" });
    expect(
      standin.control
        .requests()
        .map((e) => `${e.method} ${e.status}`)
        .slice(-3),
    ).toEqual(["POST 409", "GET 200", "PUT 200"]);

    // Without renaming, a lost answer is simply recovered by the lookup.
    const other = "2d9c2d4e-5f60-4a1b-8c2d-3e4f5a6b7c8d";
    standin.control.addRule({ method: "POST", path: "/self/sessions", drop: true });
    expect(await ensureRemoteSession({ title: "Kept", localSessionId: other })).toMatchObject({
      localId: other,
      title: "Kept",
    });
  });

  it("a failed creation with nothing to find raises the creation's own error", async () => {
    standin.control.addRule({ method: "POST", path: "/self/sessions", status: 503 });
    await expect(
      ensureRemoteSession({ title: "x", localSessionId: "1c9c2d4e-5f60-4a1b-8c2d-3e4f5a6b7c8d" }),
    ).rejects.toMatchObject({ status: 503 });
  });

  it("assignments and note-taker information as the service sends them", async () => {
    await storeTokensFor(standin, "notetaker");
    const tasks = (await listCaptionerAssignments()).filter((x) => x.name === "PHY101 live captioning");
    expect(tasks).toHaveLength(1);
    const info = await getNoteTakerInfo(tasks[0]!.id);
    expect(info).toEqual({
      name: "PHY101 live captioning",
      start_time: tasks[0]!.start_time,
      end_time: tasks[0]!.end_time,
      tz: "America/Toronto",
      service_type: "captioning",
      courseCode: "PHY101",
      college: "Demo College",
      courseName: "Introductory Physics",
    });
    expect(await getPublicNoteTakerInfo(tasks[0]!.id)).toEqual(info);
    expect(standin.control.requests().at(-1)!.auth).toBe("none");
    expect(await getPublicNoteTakerInfo("unknown")).toBeNull();
    standin.control.addRule({
      path: "/self/sessions/assigned-sessions",
      status: 200,
      body: { status: "success", data: { calendar_tasks: [{ id: 1 }] } },
    });
    await expect(listCaptionerAssignments()).rejects.toThrow();
  });
});

describe("useSessionStore", () => {
  it("syncs page one of the own loose sessions, one sync at a time", async () => {
    const a = useSessionStore.getState().sync();
    const b = useSessionStore.getState().sync();
    await Promise.all([a, b]);
    expect(standin.control.requests({ path: "/self/sessions/list" })).toHaveLength(1);
    expect(lastSearch()).toBe(
      "?perPage=5&currentPage=1&orderBy=createdAt&order=desc&includeArchived=exclude&includeDeleted=exclude&includeSessionsInFolders=exclude",
    );
    const s = readSessionLists();
    expect(s.syncState).toBe("done");
    expect(s.pages[1]).toHaveLength(5);
    expect(s.pagination).toMatchObject({ total: 7, lastPage: 2 });

    await useSessionStore.getState().fetchPage(2);
    await useSessionStore.getState().fetchPage(2);
    expect(readSessionLists().pages[2]).toHaveLength(2);
    expect(standin.control.requests({ path: "/self/sessions/list" })).toHaveLength(2);
  });

  it("a failed sync shows the error and keeps loaded pages", async () => {
    await useSessionStore.getState().sync();
    standin.control.addRule({ path: "/self/sessions/list", status: 500 });
    await useSessionStore.getState().refresh();
    expect(readSessionLists()).toMatchObject({ syncState: "error", error: "API error 500" });
    expect(readSessionLists().pages[1]).toHaveLength(5);
  });

  it("only the newest search writes, even when the first answers last", async () => {
    standin.control.addRule({ path: "/self/sessions/list", query: { search: "mo" }, hold: "first" });
    const first = useSessionStore.getState().searchSessions("mo");
    await waitFor(() => standin.control.heldCount("first") === 1, "the first search");
    await useSessionStore.getState().searchSessions("waves");
    standin.control.release("first");
    await first;
    const s = readSessionLists();
    expect(s.searchQuery).toBe("waves");
    expect(s.searchResults?.map((x) => x.title)).toEqual(["Waves and sound"]);
    expect(s.searchState).toBe("done");

    await useSessionStore.getState().searchSessions("   ");
    expect(readSessionLists()).toMatchObject({ searchQuery: "", searchResults: null, searchState: "idle" });
  });

  it("setPerPage drops the pages and reloads page one; a running search is repeated", async () => {
    await useSessionStore.getState().sync();
    await useSessionStore.getState().searchSessions("o", 2, { orderBy: "title", order: "asc" });
    standin.control.clearRequests();
    useSessionStore.getState().setPerPage(2);
    expect(readSessionLists().pages).toEqual({});
    await waitFor(
      () => readSessionLists().syncState === "done" && readSessionLists().searchState === "done",
      "reloads",
    );
    const searches = standin.control.requests({ path: "/self/sessions/list" }).map((e) => e.search);
    expect(searches).toEqual([
      "?perPage=2&currentPage=1&orderBy=createdAt&order=desc&includeArchived=exclude&includeDeleted=exclude&includeSessionsInFolders=exclude",
      "?perPage=2&currentPage=1&orderBy=title&order=asc&includeArchived=exclude&includeDeleted=exclude&includeSessionsInFolders=exclude&search=o",
    ]);
  });

  it("moving two sessions of which one fails drops the moved one and reports the failure", async () => {
    await useSessionStore.getState().sync();
    const [a, b] = readSessionLists().pages[1]!;
    const folder = [...standin.state.folders.values()].find((f) => f.title === "Physics 101")!;
    standin.control.addRule({ method: "PUT", path: `/self/sessions/${b!.remoteId}`, status: 500 });
    await expect(useSessionStore.getState().moveToFolder([a!.localId, b!.localId], folder.id)).rejects.toMatchObject({
      status: 500,
    });
    const left = readSessionLists().pages[1]!.map((s) => s.localId);
    expect(left).toHaveLength(4);
    expect(left).not.toContain(a!.localId);
    expect(left).toContain(b!.localId);
    expect(standin.state.sessions.get(a!.localId)!.folderId).toBe(folder.id);
  });

  it("moves sessions found only in the search results and drops them there", async () => {
    await useSessionStore.getState().sync();
    const found = [...standin.state.sessions.values()].find(
      (s) => s.userId === demoUserId(standin, "student") && !s.folderId && !s.archivedAt,
    )!;
    queryClient.removeQueries({ queryKey: sessionListKeys.ownPages() });
    useSessionStore.setState({ searchQuery: "found" });
    queryClient.setQueryData(
      sessionListKeys.search({ query: "found", page: 1, perPage: 5, orderBy: "createdAt", order: "desc" }),
      { sessions: [toLocalSession(found as never)], pagination: null, matchingFolderIds: [] },
    );
    const folder = [...standin.state.folders.values()].find((f) => f.title === "Physics 101")!;
    await useSessionStore.getState().moveToFolder([found.id], folder.id);
    expect(readSessionLists().searchResults).toEqual([]);
    expect(standin.state.sessions.get(found.id)!.folderId).toBe(folder.id);
  });

  it("applies only the latest of overlapping refreshes", async () => {
    await useSessionStore.getState().sync();
    const first = readSessionLists().pages[1]![0]!;
    standin.control.addRule({ method: "GET", path: "/self/sessions/list", delayMs: 300, times: 1 });
    const older = useSessionStore.getState().refresh();
    await new Promise((r) => setTimeout(r, 20));
    standin.state.sessions.get(first.localId)!.archivedAt = new Date().toISOString();
    await useSessionStore.getState().refresh();
    await older;
    expect(readSessionLists().pages[1]!.map((s) => s.localId)).not.toContain(first.localId);
  });
});

describe("useFolderStore", () => {
  it("syncs all folders with counts; a shared folder counts only visible sessions", async () => {
    await useFolderStore.getState().sync();
    const s = readFolders();
    expect(s.syncState).toBe("done");
    const byTitle = Object.fromEntries(s.folders.map((f) => [f.title, f]));
    expect(s.sessionCounts[byTitle["Physics 101"]!.localId]).toBe(1);
    expect(s.sessionCounts[byTitle["Mechanics lectures"]!.localId]).toBe(2);
    expect(byTitle["Mechanics lectures"]).toMatchObject({
      remoteIsShared: true,
      myAccessRole: "viewer",
      sharedBy: "Robin Teacher",
    });
  });

  it("a failing folder detail counts 0; a failing list shows the error", async () => {
    const physics = [...standin.state.folders.values()].find((f) => f.title === "Physics 101")!;
    standin.control.addRule({ path: `/self/folders/${physics.id}`, status: 500 });
    await useFolderStore.getState().sync();
    expect(readFolders().sessionCounts[physics.id]).toBe(0);
    standin.control.addRule({ path: "/self/folders/list", status: 502 });
    await useFolderStore.getState().refresh();
    expect(readFolders()).toMatchObject({ syncState: "error", error: "API error 502" });
  });

  it("creates a folder first in the list with count 0, and restores an archived one", async () => {
    await useFolderStore.getState().sync();
    const made = await useFolderStore.getState().createFolder("Chemistry");
    const body = standin.control.requests({ method: "POST", path: "/self/folders" })[0]!.body as Record<
      string,
      unknown
    >;
    expect(body).toMatchObject({ title: "Chemistry", isShared: false });
    expect(body.localFolderId).toMatch(/^[0-9a-f-]{36}$/);
    expect(made.localId).not.toBe(body.localFolderId);
    expect(made.myAccessRole).toBe("owner");
    expect(readFolders().folders[0]).toBe(made);
    expect(readFolders().sessionCounts[made.localId]).toBe(0);

    const archived = readFolders().folders.find((f) => f.title === "Last term")!;
    await useFolderStore.getState().restoreFolder(archived.localId);
    expect(readFolders().folders.find((f) => f.localId === archived.localId)).toMatchObject({
      localArchivedAt: null,
      remoteArchivedAt: null,
    });
    expect(standin.state.folders.get(archived.localId)!.archivedAt).toBeNull();
  });
});
