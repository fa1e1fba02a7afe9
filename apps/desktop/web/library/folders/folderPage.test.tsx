import "@shell/i18n";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { apiRequest } from "@shell/api/client";
import { useAuthStore } from "@shell/auth/authStore";
import type { User } from "@shell/auth/types";
import {
  freshClient,
  startTestStandin,
  storeTokensFor,
  waitFor,
  type DemoUser,
  type Standin,
} from "@shell/test/standin";
import { fixtureFolder, fixtureSession } from "../lists/fixtures/items";
import type { ShareFolderDialogProps } from "../sharing/FolderAccessDialog";
import { FolderDetailPage } from "./FolderDetailPage";
import { FolderDetailView, type FolderDetailViewProps } from "./FolderDetailView";
import { joinFolderSessions } from "../../data/library/joinFolderSessions";

const navigate = vi.hoisted(() => vi.fn());
vi.mock("@tanstack/react-router", async (original) => ({
  ...(await original<typeof import("@tanstack/react-router")>()),
  useNavigate: () => navigate,
}));
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("@shell/feedback/Toaster", () => ({ toast: toasts }));
const dialogs = vi.hoisted(() => ({ share: null as ShareFolderDialogProps | null }));
vi.mock("../sharing/FolderAccessDialog", () => ({
  ShareFolderDialog: (p: ShareFolderDialogProps) => {
    dialogs.share = p;
    return null;
  },
  CollaboratorsDialog: () => null,
}));

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());
beforeEach(() => {
  freshClient(standin, { reseed: true });
  dialogs.share = null;
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

async function signIn(who: DemoUser) {
  await storeTokensFor(standin, who);
  useAuthStore.setState({ user: (await apiRequest<{ data: User }>("/self")).data });
}
const folderNamed = (title: string) => [...standin.state.folders.values()].find((f) => f.title === title)!;
const settle = (ms = 50) => act(() => new Promise((r) => setTimeout(r, ms)));

const twelve = Array.from({ length: 12 }, (_, i) => fixtureSession(`s${i + 1}`, [], { title: `Lecture ${i + 1}` }));
function view(extra: Partial<FolderDetailViewProps> = {}) {
  const props: FolderDetailViewProps = {
    folderTitle: "Physics",
    sessions: twelve,
    loading: false,
    isInstructor: false,
    isReadOnly: false,
    isOwner: true,
    isShared: false,
    sharedBy: "",
    onNavigateHome: vi.fn(),
    onOpenSession: vi.fn(),
    onRenameSession: vi.fn(async () => undefined),
    onRemoveFromFolder: vi.fn(async () => undefined),
    onArchiveSession: vi.fn(async () => undefined),
    onRequestProNotes: vi.fn(),
    onCopySessionId: vi.fn(),
    onNavigateToInstructorKestrum: vi.fn(),
    onUploadSupplementary: vi.fn(async () => "u"),
    onDeleteSupplementary: vi.fn(async () => undefined),
    onDownloadSupplementary: vi.fn(async () => "http://x"),
    ...extra,
  };
  return { props, ...render(<FolderDetailView {...props} />) };
}
const dataRows = () => screen.queryAllByRole("row").filter((r) => r.closest("tbody") && r.getAttribute("aria-label"));

describe("joinFolderSessions", () => {
  it("takes the list's uploads, keeps the folder's order, names the missing and flags overflow", () => {
    const folder = { ...fixtureFolder("f"), sessions: [fixtureSession("a"), fixtureSession("b")] };
    const listed = fixtureSession("b", [
      { ...fixtureSession("x").uploads[0]!, id: "u", mimeType: "audio/webm" } as never,
    ]);
    const joined = joinFolderSessions(folder, [listed], { lastPage: 2 });
    expect(joined.folder.sessions.map((s) => [s.localId, s.uploads.length])).toEqual([
      ["a", 0],
      ["b", 1],
    ]);
    expect(joined.missingSessionIds).toEqual(["a"]);
    expect(joined.overflowed).toBe(true);
    expect(joinFolderSessions(folder, [], null).overflowed).toBe(false);
  });
});

describe("FolderDetailView", () => {
  it("a search of spaces filters nothing; capitals find a title's middle", () => {
    view();
    const box = screen.getByRole("searchbox", { name: "Search sessions in folder" });
    fireEvent.change(box, { target: { value: "   " } });
    expect(screen.getByText("12 total")).toBeTruthy();
    fireEvent.change(box, { target: { value: "TURE 1" } });
    expect(dataRows().map((r) => r.getAttribute("aria-label")?.split(",")[0])).toEqual([
      "Lecture 1",
      "Lecture 10",
      "Lecture 11",
      "Lecture 12",
    ]);
  });

  it("select-all takes all 12 across pages; Rename of a selection the search hides opens nothing", () => {
    view();
    fireEvent.click(screen.getByRole("checkbox", { name: "Select all sessions" }));
    expect(screen.getByText("12 selected")).toBeTruthy();
    fireEvent.click(screen.getByRole("checkbox", { name: "Select all sessions" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Select session 'Lecture 2'" }));
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "Lecture 3" } });
    fireEvent.click(screen.getByRole("button", { name: "Rename" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("read-only: no boxes, no bar, the read-only empty state", () => {
    view({ isReadOnly: true, isOwner: false, sessions: [] });
    expect(screen.queryAllByRole("checkbox")).toHaveLength(0);
    expect(screen.getByText("No sessions in this folder.")).toBeTruthy();
  });
});

describe("FolderDetailPage against the stand-in", () => {
  it("a folder without an access role opens read-only, also for its owner", async () => {
    await signIn("student");
    const physics = folderNamed("Physics 101");
    standin.control.addRule({
      method: "GET",
      path: `/self/folders/${physics.id}`,
      status: 200,
      body: {
        status: "success",
        data: {
          ...(await apiRequest<{ data: Record<string, unknown> }>(`/self/folders/${physics.id}`)).data,
          myAccessRole: undefined,
        },
      },
    });
    render(<FolderDetailPage folderId={physics.id} />);
    await screen.findByRole("heading", { name: "Physics 101" });
    expect(screen.queryAllByRole("checkbox")).toHaveLength(0);
  });

  it("hostile ids reach the service as one segment, a dot segment not at all; each is a failed load, never an empty folder", async () => {
    await signIn("student");
    const page = render(<FolderDetailPage folderId=".." />);
    await settle(100);
    expect(standin.control.requests().filter((r) => r.path.startsWith("/self/folders"))).toEqual([]);
    expect(screen.getByRole("heading", { name: "Folder" })).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toContain("This list could not be loaded");
    page.unmount();
    for (const id of ["%2F", "a/../b?x=1", "a".repeat(2000), "файл 文件"]) {
      standin.control.clearRequests();
      const page = render(<FolderDetailPage folderId={id} />);
      await waitFor(
        () => standin.control.requests({ method: "GET" }).some((r) => r.path.startsWith("/self/folders/")),
        id,
      );
      await settle();
      const req = standin.control.requests().find((r) => r.path.startsWith("/self/folders/"))!;
      expect(req.path).toBe(`/self/folders/${encodeURIComponent(id)}`);
      expect(screen.getByRole("heading", { name: "Folder" })).toBeTruthy();
      expect(screen.getByRole("alert").textContent).toContain("This list could not be loaded");
      page.unmount();
    }
  });

  it("a shared folder hides sessions archived in the past, not ones archived in the future", async () => {
    await signIn("instructor");
    const lectures = folderNamed("Mechanics lectures");
    const inFolder = [...standin.state.sessions.values()].filter(
      (s) => s.folderId === lectures.id && !s.archivedAt && !s.deletedAt,
    );
    inFolder[0]!.archivedAt = new Date(Date.now() + 86_400_000).toISOString();
    render(<FolderDetailPage folderId={lectures.id} />);
    await screen.findByRole("heading", { name: "Mechanics lectures" });
    await settle(100);
    const titles = dataRows().map((r) => r.getAttribute("aria-label")!.split(",")[0]);
    expect(titles).toContain(inFolder[0]!.title);
    expect(titles).not.toContain("Lecture 0 (withdrawn)");
  });

  it("removing three sessions with one failing: three toasts and an empty selection", async () => {
    await signIn("student");
    const physics = folderNamed("Physics 101");
    for (const title of ["Extra A", "Extra B"]) {
      const id = crypto.randomUUID();
      const base = [...standin.state.sessions.values()].find((s) => s.folderId === physics.id)!;
      standin.state.sessions.set(id, { ...base, id, title, uploads: [] });
    }
    const members = [...standin.state.sessions.values()].filter((s) => s.folderId === physics.id);
    expect(members).toHaveLength(3);
    standin.control.addRule({ method: "PUT", path: `/self/sessions/${members[1]!.id}`, status: 500 });
    render(<FolderDetailPage folderId={physics.id} />);
    await screen.findByRole("heading", { name: "Physics 101" });
    await settle(100);
    fireEvent.click(screen.getByRole("checkbox", { name: "Select all sessions" }));
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Remove from folder" }));
    });
    await waitFor(() => toasts.success.mock.calls.length + toasts.error.mock.calls.length === 3, "three toasts");
    expect(toasts.error).toHaveBeenCalledWith("Could not remove session from folder.");
    await settle();
    expect(screen.queryByRole("toolbar", { name: "Selection actions" })).toBeNull();
    expect(dataRows()).toHaveLength(1);
  });

  it("the first grant on an unshared folder goes before the share request; closing reloads", async () => {
    await signIn("instructor");
    const created = await apiRequest<{ data: { id: string } }>("/self/folders", {
      method: "POST",
      body: { title: "Optics", localFolderId: crypto.randomUUID(), isShared: false },
    });
    const folderId = created.data.id;
    render(<FolderDetailPage folderId={folderId} />);
    await screen.findByRole("heading", { name: "Optics" });
    fireEvent.click(screen.getByRole("button", { name: "Share folder" }));
    await waitFor(() => dialogs.share?.open === true, "the share dialog");
    standin.control.clearRequests();
    const student = standin.state.demo.student.id;
    await act(async () => {
      await dialogs.share!.onGrantAccess(folderId, [{ userId: student }]);
    });
    const writes = standin.control
      .requests()
      .filter((r) => r.method !== "GET")
      .map((r) => `${r.method} ${r.path}`);
    expect(writes).toEqual([`POST /self/folders/${folderId}/access`, `PUT /self/folders/${folderId}`]);
    act(() => dialogs.share!.onToggleDialog(false));
    await screen.findByRole("button", { name: "Manage sharing" });
  });

  it("each button of the owner's folder actions is named by a text that holds its visible label", async () => {
    await signIn("instructor");
    render(<FolderDetailPage folderId={folderNamed("Mechanics lectures").id} />);
    await screen.findByRole("heading", { name: "Mechanics lectures" });
    const bar = document.querySelector("[data-slot=folder-actions]")!;
    const buttons = [...bar.querySelectorAll("button")];
    expect(buttons.map((b) => b.textContent)).toContain("Manage collaborators");
    for (const button of buttons) {
      const name = (button.getAttribute("aria-label") ?? button.textContent ?? "").toLowerCase();
      expect(name).toContain((button.textContent ?? "").trim().toLowerCase());
    }
  });

  it("a failed stop sharing closes the confirmation and shows the error", async () => {
    await signIn("instructor");
    const lectures = folderNamed("Mechanics lectures");
    standin.control.addRule({ method: "PUT", path: `/self/folders/${lectures.id}`, status: 500 });
    render(<FolderDetailPage folderId={lectures.id} />);
    await screen.findByRole("heading", { name: "Mechanics lectures" });
    fireEvent.click(screen.getByRole("button", { name: "Stop sharing this folder and make it private" }));
    const confirm = await screen.findByRole("alertdialog").catch(() => screen.findByRole("dialog"));
    await act(async () => {
      fireEvent.click(within(confirm).getByRole("button", { name: "Stop sharing" }));
    });
    await waitFor(() => toasts.error.mock.calls.length > 0, "the error toast");
    expect(toasts.error).toHaveBeenCalledWith("Could not update sharing. Please try again.");
    await settle();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
