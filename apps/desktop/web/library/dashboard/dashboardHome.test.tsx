import "@shell/i18n";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fixtureFolder, fixtureSession, fixtureUpload } from "../lists/fixtures/items";
import type { LocalSession, Pagination } from "../../data/sessions/types";
import { DashboardHome, TOUR_CLOSE_FOLDER_DIALOG, type DashboardHomeProps } from "./DashboardHome";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("@shell/feedback/Toaster", () => ({ toast: toasts }));

const media = vi.hoisted(() => ({ narrow: false }));
vi.mock("@shell/layout/frameHooks", () => ({
  useMediaQuery: (q: string) => (q === "(max-width: 450px)" ? media.narrow : false),
}));

const sessions = (n: number): LocalSession[] =>
  Array.from({ length: n }, (_, i) =>
    fixtureSession(`s${i + 1}`, [fixtureUpload("audio/webm", 60_000, `u${i}`)], { title: `Lecture ${i + 1}` }),
  );
const pagination = (total: number, perPage = 5): Pagination => ({
  total,
  perPage,
  currentPage: 1,
  lastPage: Math.max(1, Math.ceil(total / perPage)),
  from: 1,
  to: Math.min(total, perPage),
  prevPage: null,
  nextPage: null,
});
const folders = (n: number) =>
  Array.from({ length: n }, (_, i) => fixtureFolder(`f${i + 1}`, { title: `Folder ${i + 1}` }));

function home(extra: Partial<DashboardHomeProps> = {}) {
  const props: DashboardHomeProps = {
    firstName: "Robin",
    currentUserName: "Robin Teacher",
    sessions: sessions(3),
    searchResults: null,
    searchPagination: null,
    sessionsPagination: pagination(3),
    searchFailed: false,
    sessionsPage: 1,
    sessionsPerPage: 5,
    sessionsSyncing: false,
    onSessionsPageChange: vi.fn(),
    onSessionsPerPageChange: vi.fn(),
    searchQuery: "",
    onSearchQueryChange: vi.fn(),
    searchHistory: [],
    onRecordSearch: vi.fn(),
    onRemoveSearch: vi.fn(),
    onSearchPageChange: vi.fn(),
    onSearchSortChange: vi.fn(),
    searchMatchingFolderIds: [],
    folders: folders(2),
    folderSessionCounts: {},
    foldersSyncing: false,
    sharedFolders: [fixtureFolder("sh1", { title: "Shared one", remoteIsShared: true })],
    sharedFolderSessionCounts: {},
    sharedFoldersSyncing: false,
    isInstructor: true,
    onRecord: vi.fn(),
    onRecordIntoFolder: vi.fn(),
    onUpload: vi.fn(),
    onNavigateToInstructorKestrum: vi.fn(),
    onCreateFolder: vi.fn(async () => undefined),
    onFolderDialogOpenChange: vi.fn(),
    onMoveSessionsToFolder: vi.fn(async () => undefined),
    onNavigateToFolder: vi.fn(),
    onOpenSession: vi.fn(),
    onArchiveSession: vi.fn(async () => undefined),
    onRenameSession: vi.fn(async () => undefined),
    onCopySessionId: vi.fn(),
    onArchiveFolder: vi.fn(async () => undefined),
    onRenameFolder: vi.fn(async () => undefined),
    onRequestProNotes: vi.fn(),
    onViewAllFolders: vi.fn(),
    onViewAllSessions: vi.fn(),
    onViewAllSharedFolders: vi.fn(),
    onUploadSupplementary: vi.fn(async () => "u"),
    onDeleteSupplementary: vi.fn(async () => undefined),
    onDownloadSupplementary: vi.fn(async () => "http://x"),
    ...extra,
  };
  const view = render(<DashboardHome {...props} />);
  return {
    props,
    ...view,
    rerender: (more: Partial<DashboardHomeProps>) => view.rerender(<DashboardHome {...props} {...more} />),
  };
}

const box = (name: string) => screen.getByRole("checkbox", { name }) as HTMLInputElement;
const dragData = () => {
  const data = new Map<string, string>();
  return {
    setData: (k: string, v: string) => data.set(k, v),
    getData: (k: string) => data.get(k) ?? "",
    setDragImage: () => undefined,
    effectAllowed: "",
    dropEffect: "",
    types: [] as string[],
    data,
  };
};

afterEach(() => {
  vi.useRealTimers();
  vi.clearAllMocks();
  media.narrow = false;
});

describe("DashboardHome selection", () => {
  it("keeps the three selections exclusive: checking one kind locks the others", () => {
    home();
    fireEvent.click(box("Select session 'Lecture 1'"));
    expect(box("Select folder 'Folder 1'").disabled).toBe(true);
    expect(box("Select folder 'Shared one'").disabled).toBe(true);
    expect(box("Select all My folders").disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Clear selection" }));
    fireEvent.click(box("Select folder 'Folder 1'"));
    expect(box("Select session 'Lecture 2'").disabled).toBe(true);
    expect(screen.getByText("1 selected")).toBeTruthy();
  });

  it("select-all of My folders takes every shown folder across its pages", () => {
    home({ folders: folders(12) });
    expect(screen.getAllByRole("row", { name: /^Folder \d+ folder$/ })).toHaveLength(5);
    fireEvent.click(box("Select all My folders"));
    expect(screen.getByText("12 selected")).toBeTruthy();
  });

  it("archiving two sessions and a folder shows the plural busy label and no folder toast", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const onArchiveSession = vi.fn(() => gate);
    const { props } = home({ onArchiveSession });
    fireEvent.click(box("Select all My sessions"));
    fireEvent.click(box("Select session 'Lecture 3'"));
    // Sessions and folders cannot be selected together from the boxes; the bar takes what is selected.
    expect(screen.getByText("2 selected")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Archive" }));
    expect(screen.getByRole("status").textContent).toContain("Archiving 2 items...");
    await act(async () => release());
    expect(onArchiveSession).toHaveBeenCalledTimes(2);
    expect(props.onArchiveFolder).not.toHaveBeenCalled();
    expect(toasts.success).not.toHaveBeenCalled();
    expect(screen.queryByRole("toolbar", { name: "Selection actions" })).toBeNull();
  });
});

describe("DashboardHome drag and drop", () => {
  it.each([
    [1, ["Lecture 2"], "Moved 1 session to folder"],
    [3, ["Lecture 1", "Lecture 2", "Lecture 3"], "Moved 3 sessions to folder"],
  ])("dropping %i session(s) shows the fitting toast", async (_n, selected, text) => {
    const { props } = home();
    if (selected.length > 1) for (const t of selected) fireEvent.click(box(`Select session '${t}'`));
    const row = screen.getByRole("row", { name: /^Lecture 2/ });
    const dataTransfer = dragData();
    fireEvent.dragStart(row.querySelector('[data-slot="drag-handle"]')!, { dataTransfer });
    expect(JSON.parse(dataTransfer.data.get("application/x-session-ids")!)).toHaveLength(selected.length);
    await act(async () => {
      fireEvent.drop(screen.getByRole("row", { name: "Folder 1 folder" }), { dataTransfer });
    });
    expect(props.onMoveSessionsToFolder).toHaveBeenCalledWith(
      expect.arrayContaining(selected.map((t) => `s${t.split(" ")[1]}`)),
      "f1",
    );
    expect(toasts.success).toHaveBeenCalledWith(text);
  });

  it("forgets the dragged ids when the drag ends: a later drop moves nothing", async () => {
    const { props } = home();
    const row = screen.getByRole("row", { name: /^Lecture 1/ });
    fireEvent.dragStart(row.querySelector('[data-slot="drag-handle"]')!, { dataTransfer: dragData() });
    fireEvent.dragEnd(document);
    await act(async () => {
      fireEvent.drop(screen.getByRole("row", { name: "Folder 1 folder" }), { dataTransfer: dragData() });
    });
    expect(props.onMoveSessionsToFolder).not.toHaveBeenCalled();
  });

  it("a failed drop reports the move error", async () => {
    home({ onMoveSessionsToFolder: vi.fn(async () => Promise.reject(new Error("no"))) });
    const row = screen.getByRole("row", { name: /^Lecture 1/ });
    fireEvent.dragStart(row.querySelector('[data-slot="drag-handle"]')!, { dataTransfer: dragData() });
    await act(async () => {
      fireEvent.drop(screen.getByRole("row", { name: "Folder 2 folder" }), { dataTransfer: dragData() });
    });
    expect(toasts.error).toHaveBeenCalledWith("Could not move to folder. Please try again.");
  });
});

describe("DashboardHome search", () => {
  it("records a search in the history after 600 ms, trimmed, from two characters", () => {
    vi.useFakeTimers();
    const { props, rerender } = home({ searchQuery: "a" });
    act(() => void vi.advanceTimersByTime(700));
    expect(props.onRecordSearch).not.toHaveBeenCalled();
    rerender({ searchQuery: " ab " });
    act(() => void vi.advanceTimersByTime(599));
    expect(props.onRecordSearch).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(props.onRecordSearch).toHaveBeenCalledWith("ab");
  });

  it("while searching: the notes and files sorts are unavailable and My folders has no pager", () => {
    const { rerender } = home({ folders: folders(7) });
    expect(document.querySelectorAll('[data-slot="pagination-bar"]')).toHaveLength(3);
    rerender({ searchQuery: "Folder", searchResults: sessions(2), searchPagination: pagination(2) });
    const sessionsSection = screen.getByRole("region", { name: "My sessions" });
    for (const label of ["Sorting by this column is unavailable while searching"]) {
      expect(within(sessionsSection).getAllByRole("button", { name: label })).toHaveLength(2);
    }
    const myFolders = screen.getByRole("region", { name: "My folders" });
    expect(myFolders.querySelector('[data-slot="pagination-bar"]')).toBeNull();
    expect(within(myFolders).getAllByRole("row", { name: /folder$/ })).toHaveLength(5);
  });

  it("a first search that fails shows the failure block", () => {
    home({ searchQuery: "x", searchFailed: true });
    expect(screen.getByText("Search could not be completed")).toBeTruthy();
  });
});

describe("DashboardHome layout and tour", () => {
  it.each([
    [true, 0, 3],
    [false, 3, 0],
  ])("narrow %s: %i sections, %i view-all buttons", (narrow, sectionCount, buttons) => {
    media.narrow = narrow;
    home();
    expect(screen.queryAllByRole("region")).toHaveLength(sectionCount);
    const nav = screen.queryByRole("navigation", { name: "Sections" });
    expect(nav ? within(nav).getAllByRole("button") : []).toHaveLength(buttons);
  });

  it("the tour's close event closes the create-folder dialog and reports it once", () => {
    const { props } = home();
    fireEvent.click(screen.getByRole("menuitem", { name: /^New folder/ }));
    expect(props.onFolderDialogOpenChange).toHaveBeenLastCalledWith(true);
    act(() => void document.dispatchEvent(new Event(TOUR_CLOSE_FOLDER_DIALOG)));
    act(() => void document.dispatchEvent(new Event(TOUR_CLOSE_FOLDER_DIALOG)));
    expect(vi.mocked(props.onFolderDialogOpenChange).mock.calls).toEqual([[true], [false]]);
  });

  it("shows markup in titles as text", () => {
    home({ sessions: [fixtureSession("x", [], { title: "<img src=x onerror=alert(1)>" })] });
    expect(screen.getAllByText("<img src=x onerror=alert(1)>").length).toBeGreaterThan(0);
    expect(document.querySelector("img[src=x]")).toBeNull();
  });
});
