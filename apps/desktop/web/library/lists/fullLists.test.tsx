import "@shell/i18n";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { apiRequest } from "@shell/api/client";
import { useAuthStore } from "@shell/auth/authStore";
import type { User } from "@shell/auth/types";
import { freshClient, startTestStandin, storeTokensFor, waitFor, type Standin } from "@shell/test/standin";
import { FoldersAllView, type FoldersAllViewProps } from "../folders/FoldersAllView";
import { useFolderStore } from "../../data/sessions/folderStore";
import { SessionsAllPage } from "../sessions/SessionsAllPage";
import { readSessionLists, useSessionStore } from "../../data/sessions/sessionStore";
import { fixtureFolder } from "./fixtures/items";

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

const rowTitles = () =>
  screen
    .queryAllByRole("row")
    .filter((r) => r.closest("tbody") && r.getAttribute("aria-label"))
    .map(
      (r) =>
        r
          .getAttribute("aria-label")!
          .replace(/ folder$/, "")
          .split(",")[0],
    );

describe("FoldersAllView", () => {
  const folders = Array.from({ length: 25 }, (_, i) =>
    fixtureFolder(`f${i + 1}`, { title: `Folder ${String.fromCharCode(97 + ((i * 7) % 25))}` }),
  );
  const view = (extra: Partial<FoldersAllViewProps> = {}) =>
    render(
      <FoldersAllView
        title="My folders"
        folders={folders}
        sessionCounts={{}}
        loading={false}
        isShared={false}
        isInstructor={false}
        currentUserName="Alex"
        onNavigateBack={vi.fn()}
        onNavigateToFolder={vi.fn()}
        onArchiveFolder={vi.fn(async () => undefined)}
        onRenameFolder={vi.fn(async () => undefined)}
        {...extra}
      />,
    );

  it("select-all on page 2 of 25 at 10 a page selects exactly that page's 10", () => {
    view();
    fireEvent.click(screen.getByRole("checkbox", { name: "Select folder 'Folder a'" }));
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    fireEvent.click(screen.getByRole("checkbox", { name: "Select all My folders" }));
    expect(screen.getByText("10 selected")).toBeTruthy();
    const checked = screen.getAllByRole("checkbox", { checked: true }).filter((b) => b.closest("tbody"));
    expect(checked).toHaveLength(10);
    // Folders go into no folder: the bar offers no Move.
    expect(within(screen.getByRole("toolbar")).queryByRole("button", { name: "Move" })).toBeNull();
  });

  it("a third click on a header restores the store's order", () => {
    view();
    const first = rowTitles();
    const sortByName = () => fireEvent.click(screen.getByRole("button", { name: "Sort by Name" }));
    sortByName();
    expect(rowTitles()[0]).toBe("Folder a");
    sortByName();
    expect(rowTitles()[0]).toBe("Folder y");
    sortByName();
    expect(rowTitles()).toEqual(first);
  });

  it("a viewer on /shared-folders gets no boxes and no select-all", () => {
    view({
      isShared: true,
      folders: folders.slice(0, 3).map((f) => ({ ...f, remoteIsShared: true, myAccessRole: "viewer" })),
    });
    expect(screen.queryAllByRole("checkbox")).toHaveLength(0);
  });
});

describe("SessionsAllPage against the stand-in", () => {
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
    await fetch(`${standin.url}/__standin/seed`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ sessions: 12 }),
    });
    await storeTokensFor(standin, "instructor");
    useAuthStore.setState({ user: (await apiRequest<{ data: User }>("/self")).data });
  });
  const lists = () =>
    standin.control.requests({ path: "/self/sessions/list" }).map((r) => new URLSearchParams(r.search));
  const settle = (ms = 50) => act(() => new Promise((r) => setTimeout(r, ms)));

  it("12 at 5 a page: page 3 holds 2 and is fetched only once", async () => {
    render(<SessionsAllPage />);
    await waitFor(() => readSessionLists().syncState === "done", "page 1");
    expect(screen.getByText("12 total")).toBeTruthy();
    const next = () => fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    const previous = () => fireEvent.click(screen.getByRole("button", { name: "Previous page" }));
    next();
    next();
    await waitFor(() => !!readSessionLists().pages[3], "page 3");
    await settle();
    expect(rowTitles()).toHaveLength(2);
    previous();
    next();
    await settle(100);
    expect(lists().filter((q) => q.get("currentPage") === "3")).toHaveLength(1);
  });

  it("a search sends its first 100 characters; 20 a page restarts it at page 1", async () => {
    render(<SessionsAllPage />);
    await waitFor(() => readSessionLists().syncState === "done", "page 1");
    const long = `Seeded${"x".repeat(144)}`;
    fireEvent.change(screen.getByRole("searchbox", { name: "Search folders and sessions" }), {
      target: { value: long },
    });
    await settle(450);
    await waitFor(() => readSessionLists().searchState !== "syncing", "the search");
    expect(lists().at(-1)!.get("search")).toBe(long.slice(0, 100));

    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "Seeded" } });
    await settle(450);
    await waitFor(() => readSessionLists().searchState === "done", "the search");
    fireEvent.change(screen.getByRole("combobox", { name: "Sessions per page" }), { target: { value: "20" } });
    await waitFor(() => readSessionLists().searchState === "done" && readSessionLists().perPage === 20, "again");
    const last = lists()
      .filter((q) => q.get("search"))
      .at(-1)!;
    expect([last.get("search"), last.get("perPage"), last.get("currentPage")]).toEqual(["Seeded", "20", "1"]);
  });
});
