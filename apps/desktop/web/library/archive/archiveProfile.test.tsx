import "@shell/i18n";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { apiRequest } from "@shell/api/client";
import { useAuthStore } from "@shell/auth/authStore";
import type { User } from "@shell/auth/types";
import { setActiveDateFormat } from "@shell/lib/format";
import { freshClient, startTestStandin, storeTokensFor, waitFor, type Standin } from "@shell/test/standin";
import { testUser } from "@shell/test/users";
import { fixtureFolder, fixtureSession } from "../lists/fixtures/items";
import { ProfileView } from "../profile/ProfileView";
import { useFolderStore } from "../../data/sessions/folderStore";
import { readSessionLists, useSessionStore } from "../../data/sessions/sessionStore";
import { ArchivePage } from "./ArchivePage";
import { ArchiveView, archivePageSlice } from "./ArchiveView";

const navigate = vi.hoisted(() => vi.fn());
vi.mock("@tanstack/react-router", async (original) => ({
  ...(await original<typeof import("@tanstack/react-router")>()),
  useNavigate: () => navigate,
}));
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("@shell/feedback/Toaster", () => ({ toast: toasts }));

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

const n = (k: number, prefix: string) => Array.from({ length: k }, (_, i) => `${prefix}${i + 1}`);

describe("the archive's paging across folders and sessions", () => {
  it.each([
    ["7 folders and 8 sessions at 10, page 1", 7, 8, 10, 1, n(7, "f"), n(3, "s")],
    ["7 folders and 8 sessions at 10, page 2", 7, 8, 10, 2, [], ["s4", "s5", "s6", "s7", "s8"]],
    ["12 folders and 3 sessions at 5, page 3", 12, 3, 5, 3, ["f11", "f12"], ["s1", "s2", "s3"]],
    ["a page past the end shows the last", 2, 1, 5, 4, ["f1", "f2"], ["s1"]],
  ])("%s", (_name, folders, sessions, perPage, page, wantFolders, wantSessions) => {
    const out = archivePageSlice(n(folders, "f"), n(sessions, "s"), page, perPage);
    expect([out.pageFolders, out.pageSessions]).toEqual([wantFolders, wantSessions]);
  });

  it("restoring a selection empties it at once and restores items of every page", async () => {
    const folders = n(7, "f").map((id) =>
      fixtureFolder(id, { title: `Folder ${id}`, remoteArchivedAt: "2026-01-01T00:00:00Z" }),
    );
    const sessions = n(8, "s").map((id) => fixtureSession(id, [], { title: `Session ${id}` }));
    const onRestoreFolder = vi.fn(async () => undefined);
    const onRestoreSession = vi.fn(async () => undefined);
    render(
      <ArchiveView
        folders={folders}
        sessions={sessions}
        loading={false}
        onRestoreFolder={onRestoreFolder}
        onRestoreSession={onRestoreSession}
        onNavigateHome={vi.fn()}
      />,
    );
    fireEvent.click(screen.getByRole("checkbox", { name: "Select folder 'Folder f1'" }));
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Select session 'Session s8'" }));
    expect(screen.getByText("2 selected")).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: /^Restore$/ }));
    });
    expect(screen.queryByText("2 selected")).toBeNull();
    expect(onRestoreFolder).toHaveBeenCalledWith("f1");
    expect(onRestoreSession).toHaveBeenCalledWith("s8");
  });
});

describe("ArchivePage against the stand-in", () => {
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
    useAuthStore.setState({ user: (await apiRequest<{ data: User }>("/self")).data });
  });

  it("restoring three with one failing: two successes, one error, the failed one stays; per page back to 5", async () => {
    const student = standin.state.demo.student.id;
    for (const title of ["Old A", "Old B"]) {
      const base = [...standin.state.sessions.values()].find((s) => s.userId === student && s.archivedAt)!;
      const id = crypto.randomUUID();
      standin.state.sessions.set(id, { ...base, id, title, uploads: [] });
    }
    const archived = [...standin.state.sessions.values()].filter((s) => s.userId === student && s.archivedAt);
    expect(archived).toHaveLength(3);
    standin.control.addRule({ method: "PUT", path: `/self/sessions/${archived[1]!.id}/unarchive`, status: 500 });
    useSessionStore.setState({ perPage: 20 });
    render(<ArchivePage />);
    for (const s of archived) await screen.findByRole("checkbox", { name: `Select session '${s.title}'` });
    for (const s of archived) fireEvent.click(screen.getByRole("checkbox", { name: `Select session '${s.title}'` }));
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: /^Restore$/ }));
    });
    await waitFor(() => toasts.success.mock.calls.length + toasts.error.mock.calls.length === 3, "three toasts");
    expect(toasts.success.mock.calls.filter(([t]) => t === "Session restored")).toHaveLength(2);
    expect(toasts.error).toHaveBeenCalledWith("Could not restore session. Please try again.");
    expect(screen.getByRole("checkbox", { name: `Select session '${archived[1]!.title}'` })).toBeTruthy();
    expect(readSessionLists().perPage).toBe(5);
  });
});

describe("ProfileView", () => {
  it('missing names read "-", a missing date "—"; the id shows on the 10th click', () => {
    const user = testUser({ name: { firstName: null, lastName: null, fullName: "Nameless" } as never, meta: {} });
    render(<ProfileView user={user} onLogout={vi.fn()} onNavigateHome={vi.fn()} />);
    expect(screen.getAllByText("-")).toHaveLength(2);
    expect(screen.getByText("—")).toBeTruthy();
    const name = screen.getByText("Nameless");
    for (let i = 0; i < 9; i++) fireEvent.click(name);
    expect(screen.queryByText(user.id)).toBeNull();
    fireEvent.click(name);
    expect(screen.getByText(user.id)).toBeTruthy();
  });

  it("member since falls back to the older record and follows the date format", () => {
    const user = testUser({
      meta: { tesmora: { createdAt: "2026-04-06T10:00:00Z", updatedAt: "", isDeleted: false } },
    });
    render(<ProfileView user={user} onLogout={vi.fn()} onNavigateHome={vi.fn()} />);
    act(() => setActiveDateFormat("YYYY-MM-DD"));
    expect(screen.getByText(/^2026-04-06, /)).toBeTruthy();
    act(() => setActiveDateFormat("DD MMM YYYY"));
    expect(screen.getByText(/^06 Apr 2026, /)).toBeTruthy();
  });
});
