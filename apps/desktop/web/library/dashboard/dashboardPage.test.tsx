import "@shell/i18n";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { apiRequest } from "@shell/api/client";
import { useAuthStore } from "@shell/auth/authStore";
import type { User } from "@shell/auth/types";
import { useDashboardSearchStore } from "@shell/stores/dashboardSearchStore";
import {
  freshClient,
  startTestStandin,
  storeTokensFor,
  waitFor,
  type DemoUser,
  type Standin,
} from "@shell/test/standin";
import { useFolderStore } from "../../data/sessions/folderStore";
import { readSessionLists, useSessionStore } from "../../data/sessions/sessionStore";
import { DashboardPage } from "./DashboardPage";

const navigate = vi.hoisted(() => vi.fn());
vi.mock("@tanstack/react-router", async (original) => ({
  ...(await original<typeof import("@tanstack/react-router")>()),
  useNavigate: () => navigate,
}));
const noteTaker = vi.hoisted(() => ({ on: false }));
vi.mock("@shell/layout/frameHooks", async (original) => ({
  ...(await original<typeof import("@shell/layout/frameHooks")>()),
  useNoteTakerMode: () => noteTaker.on,
}));
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("@shell/feedback/Toaster", () => ({ toast: toasts }));

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());

async function signIn(who: DemoUser) {
  await storeTokensFor(standin, who);
  const me = await apiRequest<{ data: User }>("/self");
  useAuthStore.setState({ user: me.data });
}

beforeEach(() => {
  freshClient(standin, { reseed: true });
  useSessionStore.getState().reset();
  useFolderStore.getState().reset();
  useDashboardSearchStore.getState().clear();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  noteTaker.on = false;
  vi.clearAllMocks();
});

const lists = () => standin.control.requests({ path: "/self/sessions/list" });
const searches = () => lists().flatMap((r) => new URLSearchParams(r.search).getAll("search"));
const sessionRows = () =>
  within(screen.getByRole("region", { name: "My sessions" }))
    .queryAllByRole("row")
    .map((r) => r.getAttribute("aria-label"))
    .filter((label) => !!label && !label.endsWith("sort controls"));
const settle = (ms: number) => act(() => new Promise((r) => setTimeout(r, ms)));

describe("DashboardPage against the stand-in", () => {
  it("a late answer of an earlier search is dropped; leaving ends the search", async () => {
    await signIn("student");
    const view = render(<DashboardPage />);
    await waitFor(() => readSessionLists().syncState === "done", "the first page");
    standin.control.addRule({ method: "GET", path: "/self/sessions/list", query: { search: "New" }, delayMs: 700 });
    act(() => useDashboardSearchStore.getState().setQuery("New"));
    await settle(450);
    act(() => useDashboardSearchStore.getState().setQuery("Newton"));
    await settle(450);
    await waitFor(() => readSessionLists().searchState === "done", "the later search");
    await settle(400);
    expect(searches()).toEqual(["New", "Newton"]);
    expect(readSessionLists().searchQuery).toBe("Newton");
    expect(sessionRows().every((r) => r!.includes("Newton"))).toBe(true);

    view.unmount();
    expect(useDashboardSearchStore.getState().query).toBe("");
    expect(readSessionLists().searchResults).toBeNull();
  });

  it("a new per-page value on page 3 shows page 1 at that size", async () => {
    await signIn("instructor");
    await act(async () => {
      await fetch(`${standin.url}/__standin/seed`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ sessions: 12 }),
      });
    });
    render(<DashboardPage />);
    await waitFor(() => readSessionLists().syncState === "done", "the first page");
    const section = screen.getByRole("region", { name: "My sessions" });
    fireEvent.click(within(section).getByRole("button", { name: "Next page" }));
    fireEvent.click(within(section).getByRole("button", { name: "Next page" }));
    await waitFor(() => !!readSessionLists().pages[3], "page 3");
    expect(within(section).getByText("Page 3 of 3")).toBeTruthy();
    fireEvent.change(within(section).getByRole("combobox", { name: "Sessions per page" }), { target: { value: "20" } });
    await waitFor(() => readSessionLists().syncState === "done" && readSessionLists().perPage === 20, "20 a page");
    await settle(50);
    const last = new URLSearchParams(lists().at(-1)!.search);
    expect([last.get("perPage"), last.get("currentPage")]).toEqual(["20", "1"]);
    expect(sessionRows().length).toBe(12);
  });

  it("note-taker mode starts no session or folder sync", async () => {
    noteTaker.on = true;
    await signIn("student");
    render(<DashboardPage />);
    await settle(300);
    expect(lists()).toHaveLength(0);
    expect(standin.control.requests({ path: "/self/folders/list" })).toHaveLength(0);
  });

  it("a cancelled and an assigned order of one session read In Progress", async () => {
    await signIn("student");
    const first = await apiRequest<{ data: { id: string }[] }>(
      "/self/sessions/list?perPage=5&currentPage=1&orderBy=createdAt&order=desc&includeArchived=exclude&includeDeleted=exclude&includeSessionsInFolders=exclude",
    );
    const session = standin.state.sessions.get(first.data[0]!.id)!;
    const base = {
      userId: session.userId,
      sessionId: session.id,
      uploadId: session.uploads[0].id,
      orderType: "pro-notes",
      orderOptions: { turnaroundTime: "48hours" },
      totalAmount: 100,
      unitAmount: 1234,
      currency: "usd",
      stripePaymentIntentId: null,
      stripePaymentIntentStatus: null,
      createdAt: session.createdAt,
      updatedAt: session.createdAt,
    };
    const orders = new Map([
      ["o1", { ...base, id: "o1", orderStatus: "order-cancelled" }],
      ["o2", { ...base, id: "o2", orderStatus: "assigned" }],
    ]);
    (standin.state as unknown as { proOrders: unknown }).proOrders = orders;
    render(<DashboardPage />);
    await waitFor(() => standin.control.requests({ path: "/self/orders" }).length > 0, "the orders");
    await waitFor(() => sessionRows().length > 0, "the rows");
    await settle(100);
    const row = screen.getByRole("row", { name: new RegExp(`^${session.title}`) });
    expect(within(row).getByText("In Progress")).toBeTruthy();
  });

  it("pro notes can be asked for a search result that is not on the page", async () => {
    await signIn("student");
    render(<DashboardPage />);
    await waitFor(() => readSessionLists().syncState === "done", "the first page");
    const onPage = new Set(readSessionLists().pages[1]!.map((s) => s.localId));
    const other = [...standin.state.sessions.values()].find(
      (s) =>
        s.userId === useAuthStore.getState().user!.id &&
        !s.folderId &&
        !s.archivedAt &&
        !s.deletedAt &&
        !onPage.has(s.id) &&
        s.uploads.length > 0,
    );
    if (!other) throw new Error("the demo student needs a session beyond page 1");
    act(() => useDashboardSearchStore.getState().setQuery(other.title));
    await waitFor(() => readSessionLists().searchState === "done", "the search");
    await settle(50);
    fireEvent.click(screen.getByRole("button", { name: `More options for '${other.title}'` }));
    fireEvent.click(screen.getByRole("button", { name: "Request Pro Notes" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText(other.title, { exact: false })).toBeTruthy();
  });
});

describe("DashboardPage: a failed load is never an empty account", () => {
  const SESSIONS = { method: "GET", path: "/self/sessions/list", status: 200 };
  const FOLDERS = { method: "GET", path: "/self/folders/list", status: 200 };
  const faults = [
    { what: "sessions cut short", rule: { ...SESSIONS, rawBody: '{"status":"success","data":[{"id":' } },
    { what: "sessions 502 HTML", rule: { ...SESSIONS, status: 502, rawBody: "<html><body>Bad gateway</body></html>" } },
    { what: "sessions not a list", rule: { ...SESSIONS, body: { status: "success", data: 7 } } },
    { what: "folders of the wrong shape", rule: { ...FOLDERS, body: { status: "success", data: { folders: 7 } } } },
    { what: "folders cut short", rule: { ...FOLDERS, rawBody: '{"status":"success","data":[' } },
  ];
  it.each(faults)("$what: a retry in place of the empty state, and the retry loads", async ({ rule }) => {
    await signIn("instructor");
    const ruleId = standin.control.addRule(rule);
    render(<DashboardPage />);
    const region = screen.getByRole("region", { name: rule.path.includes("folders") ? "My folders" : "My sessions" });
    await waitFor(() => within(region).queryByRole("alert") !== null, "the failure", 15_000);
    expect(within(region).getByRole("alert").textContent).toContain("This list could not be loaded");
    expect(region.textContent).not.toMatch(/No sessions yet|No folders created/);
    // No count is shown for a list that is not there.
    expect(within(region).getByRole("heading").textContent).not.toMatch(/\(\d+\)/);

    standin.control.removeRule(ruleId);
    fireEvent.click(within(region).getByRole("button", { name: "Try again" }));
    await waitFor(() => within(region).queryByRole("alert") === null, "the retried load", 15_000);
    await waitFor(() => /\(\d+\)/.test(within(region).getByRole("heading").textContent ?? ""), "the count");
  });

  it("no folder count is shown while the folders load", async () => {
    await signIn("instructor");
    standin.control.addRule({ method: "GET", path: "/self/folders/list", hold: "folders" });
    render(<DashboardPage />);
    const region = screen.getByRole("region", { name: "My folders" });
    await waitFor(() => standin.control.heldCount("folders") === 1, "the held list");
    expect(within(region).getByRole("heading").textContent).not.toContain("(0)");
    act(() => void standin.control.release("folders"));
    await waitFor(() => /\(\d+\)/.test(within(region).getByRole("heading").textContent ?? ""), "the count");
  });
});
