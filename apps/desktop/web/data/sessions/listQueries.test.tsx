import { act, cleanup, renderHook } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { clearUserData } from "@shell/data/clearUserData";
import { queryClient } from "@shell/routes/queryClient";
import { freshClient, startTestStandin, storeTokensFor, waitFor, type Standin } from "@shell/test/standin";
import { useFolderDetail } from "./folderDetail";
import { useActiveFolders, useFolderLoad, useFoldersSync, useFolderStore } from "./folderStore";
import { useArchiveSession, useRenameFolder, useRenameSession } from "./listMutations";
import { folderKeys, sessionListKeys } from "./listKeys";
import { readSessionLists, useSessionStore, useSessionsLoad, useSessionsPage, useSessionsSync } from "./sessionStore";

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
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  await storeTokensFor(standin, "student");
});
afterEach(() => cleanup());

const physics = () => [...standin.state.folders.values()].find((f) => f.title === "Physics 101")!;

/** The dashboard's folder list and one folder's page, mounted together. */
function useListAndFolder(folderId: string) {
  useFoldersSync();
  return {
    list: useActiveFolders(),
    folder: useFolderDetail(folderId),
    rename: useRenameFolder(),
    renameSession: useRenameSession(),
    archiveSession: useArchiveSession(),
  };
}

describe("changes invalidate what shows them", () => {
  it("a folder renamed from the list: the list and the folder's page show the new name", async () => {
    const { id } = physics();
    const { result } = renderHook(() => useListAndFolder(id));
    await waitFor(() => result.current.list.folders.length > 0 && result.current.folder.folder !== null, "loaded");
    const before = standin.control.requests({ path: "/self/folders/list" }).length;

    await act(() => result.current.rename.mutateAsync({ id, title: "Physics 102" }));

    expect(result.current.list.folders.find((f) => f.localId === id)?.title).toBe("Physics 102");
    expect(result.current.folder.folder?.title).toBe("Physics 102");
    // The list was read again, not only patched.
    expect(standin.control.requests({ path: "/self/folders/list" }).length).toBeGreaterThan(before);
  });

  it("a session renamed or archived from the folder's page: the page shows it at once and keeps it so", async () => {
    const folder = physics();
    const { result } = renderHook(() => useListAndFolder(folder.id));
    await waitFor(() => (result.current.folder.folder?.sessions.length ?? 0) > 0, "the folder's sessions");
    const session = result.current.folder.folder!.sessions[0]!;

    await act(() => result.current.renameSession.mutateAsync({ id: session.localId, title: "Renamed" }));
    expect(result.current.folder.folder!.sessions.find((s) => s.localId === session.localId)?.title).toBe("Renamed");

    await act(() => result.current.archiveSession.mutateAsync(session.localId));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(result.current.folder.folder!.sessions.some((s) => s.localId === session.localId)).toBe(false);
    expect(standin.state.sessions.get(session.localId)!.archivedAt).not.toBeNull();
  });
});

describe("a failure stays a failure", () => {
  it("a failed retry of the first page is shown as failed again, never as loading or an empty list", async () => {
    standin.control.addRule({ path: "/self/sessions/list", status: 500, times: 2 });
    const { result } = renderHook(() => {
      useSessionsSync();
      return { load: useSessionsLoad(1), page: useSessionsPage(1) };
    });
    await waitFor(() => result.current.load.failed, "the failure");
    const asked = standin.control.requests({ path: "/self/sessions/list" }).length;

    act(() => result.current.load.retry());
    await waitFor(() => standin.control.requests({ path: "/self/sessions/list" }).length > asked, "the retry");
    await waitFor(() => !result.current.page.syncState.startsWith("sync"), "the retry's answer");
    expect(result.current.load).toMatchObject({ failed: true, loading: false });
    expect(result.current.page.loaded).toBe(false);
  });

  it("a failed re-read of a listed folder list keeps the list and shows no failure", async () => {
    const { result } = renderHook(() => {
      useFoldersSync();
      return { list: useActiveFolders(), load: useFolderLoad() };
    });
    await waitFor(() => result.current.list.folders.length > 0, "the folders");
    const shown = result.current.list.folders;
    standin.control.addRule({ path: "/self/folders/list", status: 502 });
    await act(() => useFolderStore.getState().refresh());
    expect(result.current.list.folders).toBe(shown);
    expect(result.current.load).toMatchObject({ failed: false, loading: false });
  });

  it("a folder page whose retry fails again shows the failure", async () => {
    const { id } = physics();
    standin.control.addRule({ path: `/self/folders/${id}`, status: 500, times: 2 });
    const { result } = renderHook(() => useFolderDetail(id));
    await waitFor(() => result.current.loadFailed, "the failure");
    const asked = () => standin.control.requests({ path: `/self/folders/${id}` }).length;
    const before = asked();
    act(() => result.current.retry());
    await waitFor(() => asked() > before, "the retry");
    await waitFor(() => !result.current.loading, "the retry's answer");
    expect(result.current).toMatchObject({ folder: null, loadFailed: true });
  });
});

describe("the sign-out wipe", () => {
  it("drops every cached list, and a page mounted after it reads the service again", async () => {
    const { id } = physics();
    const first = renderHook(() => {
      useSessionsSync();
      return { page: useSessionsPage(1), folders: useListAndFolder(id) };
    });
    await waitFor(
      () => first.result.current.page.loaded && first.result.current.folders.folder.folder !== null,
      "the lists",
    );
    first.unmount();
    expect(queryClient.getQueryCache().findAll({ queryKey: sessionListKeys.all }).length).toBeGreaterThan(0);

    clearUserData();

    expect(queryClient.getQueryCache().findAll({ queryKey: sessionListKeys.all })).toEqual([]);
    expect(queryClient.getQueryCache().findAll({ queryKey: folderKeys.all })).toEqual([]);
    expect(readSessionLists()).toMatchObject({ pages: {}, syncState: "idle" });

    standin.control.addRule({ path: "/self/sessions/list", hold: "list" });
    const second = renderHook(() => {
      useSessionsSync();
      return useSessionsPage(1);
    });
    // Nothing of the previous account shows while the new read is out.
    expect(second.result.current).toMatchObject({ sessions: [], loaded: false });
    await waitFor(() => standin.control.heldCount("list") === 1, "a new read");
    act(() => void standin.control.release("list"));
    await waitFor(() => second.result.current.loaded, "the new answer");
  });
});
