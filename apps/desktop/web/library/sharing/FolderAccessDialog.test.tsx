import "@shell/i18n";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { QueryObserver } from "@tanstack/react-query";
import { ApiError } from "@shell/api/ApiError";
import { queryClient } from "@shell/routes/queryClient";
import { pageQueryCache } from "@shell/data/pageQueryCache";
import { folderKeys } from "../../data/sessions/listKeys";
import type { FolderAccessGrant, FolderAccessPage, GrantResult } from "../../data/library/people";
import { CollaboratorsDialog, ShareFolderDialog, type FolderAccessDialogProps } from "./FolderAccessDialog";
import type { AccessEntry } from "./pendingGrants";
import { installObserver, showSentinels, watched } from "./testing/observer";
import { person } from "./testing/people";
import { fakeLayout } from "@shell/test/layout";

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), info: vi.fn() }));
vi.mock("@shell/feedback/Toaster", () => ({ toast: toasts }));
const logs = vi.hoisted(() => [] as { name: string; message: string; data: unknown }[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = () => (message: string, data?: unknown) => void logs.push({ name, message, data });
    return { debug: at(), info: at(), warn: at(), error: at() };
  },
}));

const grant = (n: number): FolderAccessGrant => ({
  ...person(n),
  createdAt: "2026-01-01T00:00:00.000Z",
  role: "viewer",
});
const grants = (from: number, count: number) => Array.from({ length: count }, (_, i) => grant(from + i));

/** A folder's access list served in pages of `size`, with a log of every call in order. */
function service(all: FolderAccessGrant[], size = 50) {
  const events: string[] = [];
  const onLoadAccess = vi.fn(async (folderId: string, cursor?: string): Promise<FolderAccessPage> => {
    events.push(`load ${folderId} ${cursor ?? "-"}`);
    const at = cursor ? Number(cursor) : 0;
    const next = at + size < all.length ? String(at + size) : null;
    return { grants: all.slice(at, at + size), nextCursor: next, totalCount: all.length };
  });
  let grantAnswer: (entries: AccessEntry[]) => Promise<{ results: { userId: string; result: GrantResult }[] }> = async (
    entries,
  ) => ({ results: entries.map((e) => ({ userId: e.userId, result: "granted" as GrantResult })) });
  const onGrantAccess = vi.fn(async (_folderId: string, entries: AccessEntry[]) => {
    events.push(`grant ${entries.map((e) => e.userId.slice(-2)).join(",")}`);
    const answer = await grantAnswer(entries);
    events.push("grant answered");
    return answer;
  });
  let revokeAnswer: (userId: string) => Promise<void> = async () => {};
  const onRevokeAccess = vi.fn(async (_folderId: string, userId: string) => {
    events.push(`revoke ${userId.slice(-2)}`);
    return revokeAnswer(userId);
  });
  const onSearch = vi.fn(async () => ({ students: [], nextCursor: null }));
  return {
    events,
    props: { onLoadAccess, onGrantAccess, onRevokeAccess, onSearch },
    answerGrants: (f: typeof grantAnswer) => (grantAnswer = f),
    answerRevokes: (f: typeof revokeAnswer) => (revokeAnswer = f),
    set all(next: FolderAccessGrant[]) {
      all = next;
    },
  };
}

type Service = ReturnType<typeof service>;

function openDialog(
  svc: Service,
  kind: "share" | "collaborators" = "share",
  extra: Partial<FolderAccessDialogProps> = {},
) {
  const onToggleDialog = vi.fn();
  const props = { open: true, onToggleDialog, folderId: "f-1", folderTitle: "Biology", ...svc.props, ...extra };
  const view =
    kind === "share" ? <ShareFolderDialog {...props} onInviteStudents={vi.fn()} /> : <CollaboratorsDialog {...props} />;
  const result = render(view);
  return { onToggleDialog, props, ...result };
}

const remove = (n: number) => fireEvent.click(screen.getByRole("button", { name: `Remove First${n} Last${n}` }));
const save = async () => {
  fireEvent.click(screen.getByRole("button", { name: "Save" }));
  await act(async () => {});
  await act(async () => {});
};
const loaded = (count: number, noun = "user") =>
  screen.findByRole("complementary", { name: `${count} selected ${noun}${count === 1 ? "" : "s"}` });

beforeEach(() => {
  // Each test starts without a folder's access list from the one before.
  queryClient.clear();
  installObserver();
  toasts.error.mockClear();
  toasts.success.mockClear();
  logs.length = 0;
});

describe("sharing dialogs, saving", () => {
  it("sends nothing without a difference, and closes", async () => {
    const svc = service(grants(1, 3));
    const { onToggleDialog } = openDialog(svc);
    await loaded(3);
    expect(screen.getByRole("button", { name: "Save" })).toHaveAttribute("aria-disabled", "true");
    remove(2);
    expect(screen.getByRole("button", { name: "Save" })).not.toHaveAttribute("aria-disabled");
    fireEvent.submit(screen.getByRole("button", { name: "Save" }).closest("form")!);
    await act(async () => {});
    expect(svc.props.onGrantAccess).not.toHaveBeenCalled();
    expect(onToggleDialog).toHaveBeenCalledWith(false);
    expect(toasts.success).toHaveBeenCalledWith("Sharing updated");
  });

  it("only removals send no grant and every revocation at once; a 404 counts as done", async () => {
    const svc = service(grants(1, 3));
    const gates: (() => void)[] = [];
    svc.answerRevokes(
      (userId) =>
        new Promise<void>((resolve, reject) =>
          gates.push(() => (userId.endsWith("03") ? reject(new ApiError(404, null)) : resolve())),
        ),
    );
    const { onToggleDialog } = openDialog(svc);
    await loaded(3);
    remove(1);
    remove(3);
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await act(async () => {});
    expect(svc.events.slice(1)).toEqual(["revoke 01", "revoke 03"]);
    await act(async () => gates.forEach((g) => g()));
    expect(svc.props.onGrantAccess).not.toHaveBeenCalled();
    expect(onToggleDialog).toHaveBeenCalledWith(false);
  });

  it("sends one grant for all additions and starts revocations only after it answered", async () => {
    const svc = service(grants(1, 3));
    let release!: () => void;
    svc.answerGrants(
      (entries) =>
        new Promise((resolve) => {
          release = () => resolve({ results: entries.map((e) => ({ userId: e.userId, result: "granted" })) });
        }),
    );
    openDialog(svc, "share", { onSearch: vi.fn(async () => ({ students: [person(8), person(9)], nextCursor: null })) });
    await loaded(3);
    fireEvent.click(screen.getByRole("combobox"));
    fireEvent.click(await screen.findByRole("option", { name: /^Select First8 Last8,/ }));
    fireEvent.click(screen.getByRole("option", { name: /^Select First9 Last9,/ }));
    remove(2);
    remove(3);
    expect(screen.getByRole("complementary", { name: "3 selected users" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await act(async () => {});
    expect(svc.events.slice(1)).toEqual(["grant 08,09"]);
    await act(async () => release());
    expect(svc.events.slice(1)).toEqual(["grant 08,09", "grant answered", "revoke 02", "revoke 03"]);
  });

  it.each([
    [
      "a 422 grant failure",
      () => Promise.reject(new ApiError(422, null)),
      "This folder is archived and cannot be shared.",
    ],
    [
      "any other grant failure",
      () => Promise.reject(new Error("offline")),
      "Could not update sharing. Please try again.",
    ],
  ])("%s sends no revocation and keeps the lists", async (_, answer, text) => {
    const svc = service(grants(1, 2));
    svc.all = grants(1, 2);
    openDialog(svc, "share", {
      onSearch: vi.fn(async () => ({ students: [person(9)], nextCursor: null })),
    });
    await loaded(2);
    fireEvent.click(screen.getByRole("combobox"));
    fireEvent.click(await screen.findByRole("option", { name: /^Select First9 Last9,/ }));
    remove(1);
    svc.answerGrants(answer as never);
    await save();
    expect(toasts.error).toHaveBeenCalledWith(text);
    expect(svc.props.onRevokeAccess).not.toHaveBeenCalled();
    expect(logs.some((l) => l.name === "ShareFolderDialog" && l.message === "Failed to update folder sharing")).toBe(
      true,
    );
    expect(screen.getByRole("complementary", { name: "2 selected users" })).toBeInTheDocument();
  });
});

describe("sharing dialogs, partial failures", () => {
  /** Adds users 9 and 10 by search, removes 1 and 2; user 10's grant is refused and 2's revocation fails. */
  async function failPartly(kind: "share" | "collaborators") {
    const svc = service(grants(1, 4));
    openDialog(svc, kind, {
      onSearch: vi.fn(async () => ({ students: [person(9), person(10)], nextCursor: null })),
    });
    await loaded(4, kind === "share" ? "user" : "collaborator");
    fireEvent.click(screen.getByRole("combobox"));
    fireEvent.click(await screen.findByRole("option", { name: /^Select First9 Last9,/ }));
    fireEvent.click(screen.getByRole("option", { name: /^Select First10 Last10,/ }));
    remove(1);
    remove(2);
    svc.answerGrants(async (entries) => {
      // What the service holds after the save: 9 granted, 1 revoked, 2 still there.
      svc.all = [grant(2), grant(3), grant(4), grant(9)];
      return {
        results: entries.map((e) => ({ userId: e.userId, result: e.userId.endsWith("10") ? "not_found" : "granted" })),
      };
    });
    svc.answerRevokes(async (userId) => {
      if (userId.endsWith("02")) throw new ApiError(500, null);
    });
    await save();
    return svc;
  }

  it("ShareFolderDialog reloads the whole list; the next Save sends only the failed changes", async () => {
    const svc = await failPartly("share");
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith("Could not update sharing. Please try again."));
    svc.events.length = 0;
    svc.answerGrants(async (entries) => ({ results: entries.map((e) => ({ userId: e.userId, result: "granted" })) }));
    svc.answerRevokes(async () => {});
    await save();
    expect(svc.events).toEqual(["grant 10", "grant answered", "revoke 02"]);
  });

  it("CollaboratorsDialog keeps its lists; the next Save sends the whole difference again", async () => {
    const svc = await failPartly("collaborators");
    expect(toasts.error).toHaveBeenCalledWith("Could not update sharing. Please try again.");
    svc.events.length = 0;
    await save();
    expect(svc.events.slice(0, 4)).toEqual(["grant 09,10", "grant answered", "revoke 01", "revoke 02"]);
  });

  it.each([
    ["error", "Some users could not be added due to a server error. Please try again."],
    ["org_mismatch", "Some users could not be added. Check they are in your organization."],
    ["unknown", "Some users could not be added. Check they are in your organization."],
  ])("grant result %s gives one toast", async (result, text) => {
    const svc = service([]);
    openDialog(svc, "share", { onSearch: vi.fn(async () => ({ students: [person(9)], nextCursor: null })) });
    await loaded(0);
    fireEvent.click(screen.getByRole("combobox"));
    fireEvent.click(await screen.findByRole("option", { name: /^Select First9 Last9,/ }));
    svc.answerGrants(async (entries) => ({
      results: entries.map((e) => ({ userId: e.userId, result: result as GrantResult })),
    }));
    await save();
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith(text));
  });

  it("grant results that leave a user out mark nobody and count as done", async () => {
    const svc = service([]);
    const { onToggleDialog } = openDialog(svc, "share", {
      onSearch: vi.fn(async () => ({ students: [person(9)], nextCursor: null })),
    });
    await loaded(0);
    fireEvent.click(screen.getByRole("combobox"));
    fireEvent.click(await screen.findByRole("option", { name: /^Select First9 Last9,/ }));
    svc.answerGrants(async () => ({ results: [] }));
    await save();
    expect(onToggleDialog).toHaveBeenCalledWith(false);
  });
});

describe("sharing dialogs, the folder lists", () => {
  type Grants = (entries: AccessEntry[]) => Promise<{ results: { userId: string; result: GrantResult }[] }>;
  const results =
    (pick: (userId: string) => GrantResult): Grants =>
    async (entries) => ({ results: entries.map((e) => ({ userId: e.userId, result: pick(e.userId) })) });
  const offline: Grants = () => Promise.reject(new Error("offline"));

  it.each<[string, "share" | "collaborators", boolean, { grant?: Grants; revoke?: () => Promise<void> }]>([
    [
      "a grant that took for one of two users",
      "share",
      true,
      { grant: results((u) => (u.endsWith("10") ? "not_found" : "granted")) },
    ],
    ["a grant of users already there", "collaborators", true, { grant: results(() => "already_shared") }],
    ["a revocation", "share", true, { revoke: async () => {} }],
    [
      "a revocation of a grant already gone",
      "collaborators",
      true,
      { revoke: () => Promise.reject(new ApiError(404, null)) },
    ],
    ["a grant that failed", "share", false, { grant: offline }],
    ["a grant refused for every user", "share", false, { grant: results(() => "not_eligible") }],
    ["a revocation that failed", "share", false, { revoke: () => Promise.reject(new ApiError(500, null)) }],
  ])("%s (%s): the folder list and this folder's page are read again: %s", async (_, kind, changed, answers) => {
    queryClient.clear();
    let listReads = 0;
    const list = new QueryObserver(queryClient, {
      queryKey: folderKeys.list(),
      queryFn: async () => [{ read: ++listReads }],
    });
    const stop = list.subscribe(() => {});
    await waitFor(() => expect(listReads).toBe(1));
    queryClient.setQueryData(folderKeys.detail("f-1"), { title: "Biology" });
    queryClient.setQueryData(folderKeys.detail("f-2"), { title: "Chemistry" });

    const svc = service(grants(1, 3));
    openDialog(svc, kind, {
      onSearch: vi.fn(async () => ({ students: [person(9), person(10)], nextCursor: null })),
    });
    await loaded(3, kind === "share" ? "user" : "collaborator");
    if (answers.grant) {
      svc.answerGrants(answers.grant);
      fireEvent.click(screen.getByRole("combobox"));
      fireEvent.click(await screen.findByRole("option", { name: /^Select First9 Last9,/ }));
      fireEvent.click(screen.getByRole("option", { name: /^Select First10 Last10,/ }));
    }
    if (answers.revoke) {
      svc.answerRevokes(answers.revoke);
      remove(1);
    }
    await save();
    await waitFor(() => expect(toasts.success.mock.calls.length + toasts.error.mock.calls.length).toBeGreaterThan(0));

    const stale = (key: readonly unknown[]) => queryClient.getQueryState(key)?.isInvalidated ?? false;
    if (changed) await waitFor(() => expect(listReads).toBe(2));
    else expect(listReads).toBe(1);
    expect(stale(folderKeys.detail("f-1"))).toBe(changed);
    expect(stale(folderKeys.detail("f-2"))).toBe(false);
    stop();
    queryClient.clear();
  });
});

describe("sharing dialogs, loading", () => {
  it("loads pages as the panel scrolls, and stops automatic loading at 50 pages", async () => {
    const svc = service(grants(1, 60), 1);
    openDialog(svc);
    await loaded(60);
    for (let i = 0; i < 55; i++) {
      showSentinels();
      await act(async () => {});
    }
    // The first page and 50 more; after that only the button loads.
    expect(svc.props.onLoadAccess).toHaveBeenCalledTimes(51);
    const cursors = svc.props.onLoadAccess.mock.calls.map((c) => c[1] ?? "-");
    expect(cursors.slice(0, 4)).toEqual(["-", "1", "2", "3"]);
    fireEvent.click(screen.getByRole("button", { name: "Load more" }));
    await act(async () => {});
    expect(svc.props.onLoadAccess).toHaveBeenCalledTimes(52);
    expect(screen.getByRole("status")).toHaveTextContent("Showing 52 of 60");
  });

  it("a reload after a partial failure stops at 50 pages, warns, and leaves the rest to Load more", async () => {
    const svc = service(grants(1, 60), 1);
    openDialog(svc);
    await loaded(60);
    remove(1);
    svc.answerRevokes(async () => {
      throw new ApiError(500, null);
    });
    svc.props.onLoadAccess.mockClear();
    await save();
    await waitFor(() =>
      expect(logs.find((l) => l.message === "Stopped walking folder-access pages at the cap")?.data).toEqual({
        folderId: "f-1",
        pagesLoaded: 50,
      }),
    );
    expect(svc.props.onLoadAccess).toHaveBeenCalledTimes(50);
    expect(watched()).toHaveLength(0);
    expect(screen.getByRole("button", { name: "Load more" })).toBeInTheDocument();
    // User 1's removal failed: an existing grant again, not pending, so one fewer on both sides.
    expect(screen.getByRole("status")).toHaveTextContent("Showing 49 of 59");
  });

  it("a failed next page stops automatic loading until Load more succeeds", async () => {
    const svc = service(grants(1, 5), 1);
    openDialog(svc);
    await loaded(5);
    svc.props.onLoadAccess.mockRejectedValueOnce(new Error("down"));
    // The sentinel is watched once the first page's effects ran, which a busy machine delays.
    await waitFor(() => expect(watched()).not.toHaveLength(0));
    showSentinels();
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith("Could not update sharing. Please try again."));
    showSentinels();
    await act(async () => {});
    expect(svc.props.onLoadAccess).toHaveBeenCalledTimes(2);
    fireEvent.click(screen.getByRole("button", { name: "Load more" }));
    await waitFor(() => expect(svc.props.onLoadAccess).toHaveBeenCalledTimes(3));
    await waitFor(() => expect(watched()).not.toHaveLength(0));
    showSentinels();
    await waitFor(() => expect(svc.props.onLoadAccess).toHaveBeenCalledTimes(4));
  });

  it("a first page that fails leaves no grants; an addition makes Save possible", async () => {
    const svc = service([]);
    svc.props.onLoadAccess.mockRejectedValueOnce(new ApiError(500, null));
    openDialog(svc, "share", { onSearch: vi.fn(async () => ({ students: [person(9)], nextCursor: null })) });
    await waitFor(() => expect(toasts.error).toHaveBeenCalledWith("Could not update sharing. Please try again."));
    expect(logs.some((l) => l.message === "Failed to load folder access list")).toBe(true);
    fireEvent.click(screen.getByRole("combobox"));
    fireEvent.click(await screen.findByRole("option", { name: /^Select First9 Last9,/ }));
    expect(screen.getByRole("button", { name: "Save" })).not.toHaveAttribute("aria-disabled");
  });

  it("a folder change clears the lists and loads the new folder's first page; a late page of the old one is dropped", async () => {
    const svc = service(grants(1, 3));
    const { rerender, props } = openDialog(svc);
    await loaded(3);
    let late!: (page: FolderAccessPage) => void;
    svc.props.onLoadAccess.mockImplementationOnce(() => new Promise((resolve) => (late = resolve)));
    rerender(<ShareFolderDialog {...props} folderId="f-2" onInviteStudents={vi.fn()} />);
    await act(async () => {});
    rerender(<ShareFolderDialog {...props} folderId="f-3" onInviteStudents={vi.fn()} />);
    await act(async () => {});
    await act(async () => late({ grants: grants(20, 7), nextCursor: null, totalCount: 7 }));
    expect(await loaded(3)).toBeInTheDocument();
    expect(screen.queryByText("First20")).not.toBeInTheDocument();
    expect(svc.props.onLoadAccess.mock.calls.map((c) => c[0])).toEqual(["f-1", "f-2", "f-3"]);
  });
});

describe("sharing dialogs, long access lists", () => {
  const removeButtons = () => screen.queryAllByRole("button", { name: /^Remove First\d+ Last\d+$/ });

  it("60 grants are all drawn", async () => {
    fakeLayout({ box: 384, row: 37 });
    openDialog(service(grants(1, 60), 60));
    await loaded(60);
    expect(removeButtons()).toHaveLength(60);
  });

  it("2,500 grants draw only the rows near the view; a far row is drawn when scrolled to and can be removed", async () => {
    fakeLayout({ box: 384, row: 37 });
    openDialog(service(grants(1, 2500), 2500));
    await loaded(2500);
    expect(removeButtons().length).toBeGreaterThan(5);
    expect(removeButtons().length).toBeLessThan(60);
    // The scroll box keeps the whole list's height: drawn rows and spacers add up to every row.
    const scroller = screen.getByRole("complementary").querySelector<HTMLElement>("div[tabindex='-1']")!;
    const heights = [...scroller.querySelectorAll<HTMLElement>("tbody tr")].map((tr) =>
      tr.style.height ? Number.parseFloat(tr.style.height) : 37,
    );
    expect(heights.reduce((a, b) => a + b, 0)).toBe(2500 * 37);
    scroller.scrollTop = 2000 * 37;
    fireEvent.scroll(scroller);
    await act(async () => {});
    fireEvent.click(await screen.findByRole("button", { name: "Remove First2001 Last2001" }));
    expect(screen.queryByRole("button", { name: "Remove First1 Last1" })).not.toBeInTheDocument();
    expect(await loaded(2499)).toBeInTheDocument();
  });
});

describe("sharing dialogs, the access list kept between openings", () => {
  /** Opens the dialog on users 1-3, closes it, and holds the next first page until `answer`. */
  async function reopenHeld(kind: "share" | "collaborators" = "share") {
    const svc = service(grants(1, 3));
    const view = openDialog(svc, kind);
    const noun = kind === "share" ? "user" : "collaborator";
    await loaded(3, noun);
    const shown = (open: boolean) =>
      view.rerender(
        kind === "share" ? (
          <ShareFolderDialog {...view.props} open={open} onInviteStudents={vi.fn()} />
        ) : (
          <CollaboratorsDialog {...view.props} open={open} />
        ),
      );
    let answer!: (page: FolderAccessPage | Error) => void;
    const reopen = async () => {
      svc.props.onLoadAccess.mockImplementationOnce(
        () => new Promise((resolve, reject) => (answer = (p) => (p instanceof Error ? reject(p) : resolve(p)))),
      );
      shown(true);
      await act(async () => {});
    };
    // Closed as the user closes it; the page then closes it too.
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(view.onToggleDialog).toHaveBeenCalledWith(false);
    shown(false);
    await act(async () => {});
    return { svc, view, noun, reopen, answer: (page: FolderAccessPage | Error) => act(async () => answer(page)) };
  }
  const saveButton = () => screen.getByRole("button", { name: "Save" });

  it("opened again, the last list shows at once, Save waits for the service, and the list read replaces it", async () => {
    const { svc, reopen, answer } = await reopenHeld();
    await reopen();
    expect(screen.getByRole("complementary", { name: "3 selected users" })).toBeInTheDocument();
    expect(saveButton()).toHaveAttribute("aria-disabled", "true");
    await answer({ grants: grants(1, 4), nextCursor: null, totalCount: 4 });
    expect(await loaded(4)).toBeInTheDocument();
    expect(svc.props.onLoadAccess.mock.calls.map((c) => c[1] ?? "-")).toEqual(["-", "-"]);
  });

  it("a removal made on the shown list is kept when the list read arrives, and is what Save sends", async () => {
    const { svc, reopen, answer } = await reopenHeld();
    await reopen();
    remove(1);
    // Someone else shared the folder with user 4 meanwhile.
    await answer({ grants: grants(1, 4), nextCursor: null, totalCount: 4 });
    expect(await loaded(3)).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Remove First1 Last1" })).not.toBeInTheDocument();
    svc.events.length = 0;
    await save();
    expect(svc.events).toEqual(["revoke 01"]);
  });

  it("a failed read keeps the shown list and says it failed", async () => {
    const { reopen, answer } = await reopenHeld("collaborators");
    await reopen();
    await answer(new ApiError(500, null));
    expect(toasts.error).toHaveBeenCalledWith("Could not update sharing. Please try again.");
    expect(logs.some((l) => l.message === "Failed to load folder collaborator list")).toBe(true);
    expect(screen.getByRole("complementary", { name: "3 selected collaborators" })).toBeInTheDocument();
  });

  it("after a save that changed access, the list is not shown from before but waits for the service", async () => {
    const svc = service(grants(1, 3));
    const view = openDialog(svc);
    await loaded(3);
    remove(1);
    await save();
    expect(view.onToggleDialog).toHaveBeenCalledWith(false);
    const stale = (folderId: string, role: "viewer" | "author") =>
      queryClient.getQueryState(folderKeys.accessList(folderId, role))?.isInvalidated;
    expect(stale("f-1", "viewer")).toBe(true);
    queryClient.setQueryData(folderKeys.accessList("f-2", "viewer"), { grants: [], nextCursor: null, totalCount: 0 });
    expect(stale("f-2", "viewer")).toBe(false);
    view.rerender(<ShareFolderDialog {...view.props} open={false} onInviteStudents={vi.fn()} />);
    await act(async () => {});
    svc.all = grants(2, 2);
    let answer!: () => void;
    svc.props.onLoadAccess.mockImplementationOnce(
      () =>
        new Promise((resolve) => (answer = () => resolve({ grants: grants(2, 2), nextCursor: null, totalCount: 2 }))),
    );
    view.rerender(<ShareFolderDialog {...view.props} open onInviteStudents={vi.fn()} />);
    await act(async () => {});
    expect(screen.queryByRole("button", { name: "Remove First1 Last1" })).not.toBeInTheDocument();
    expect(screen.getByRole("complementary", { name: "0 selected users" })).toBeInTheDocument();
    await act(async () => answer());
    expect(await loaded(2)).toBeInTheDocument();
  });

  it("the sign-out wipe drops the kept list", async () => {
    const { reopen } = await reopenHeld();
    expect(queryClient.getQueryData(folderKeys.accessList("f-1", "viewer"))).toBeDefined();
    pageQueryCache.clear();
    expect(queryClient.getQueryData(folderKeys.accessList("f-1", "viewer"))).toBeUndefined();
    await reopen();
    expect(screen.getByRole("complementary", { name: "0 selected users" })).toBeInTheDocument();
  });
});
