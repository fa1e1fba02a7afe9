import { act, renderHook } from "@testing-library/react";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { freshClient, startTestStandin, storeTokensFor, waitFor, type Standin } from "@shell/test/standin";
import {
  bookmarkColourOptions,
  createBookmarksBatch,
  deleteBookmark,
  listBookmarks,
  updateBookmarkColour,
  useBookmarkActions,
  type Bookmark,
} from ".";

const logged = vi.hoisted(() => [] as string[]);
vi.mock("@shell/lib/logger", () => ({
  createLogger: (name: string) => {
    const at = (level: string) => (message: string) => void logged.push(`${level} [${name}] ${message}`);
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
}));

let standin: Standin;
let uploadId: string;

beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());

beforeEach(async () => {
  freshClient(standin, { reseed: true });
  logged.length = 0;
  await storeTokensFor(standin, "student", { accessTtlMs: 3_600_000 });
  const me = standin.state.demo.student.id;
  const session = [...standin.state.sessions.values()].find((s) => s.userId === me && s.uploads.length > 0)!;
  uploadId = session.uploads[0]!.id;
});

const wire = (id: string, timestamp: number, color = "blue") => ({
  id,
  uploadId,
  timestamp,
  wordIndex: null,
  color,
  updatedAt: "2026-01-01T00:00:00.000Z",
});
const seed = (...list: ReturnType<typeof wire>[]) => standin.state.bookmarks.set(uploadId, list);
const stamps = (items: Bookmark[]) => items.map((b) => b.timestamp);

async function openList() {
  const hook = renderHook(() => useBookmarkActions({ uploadId }));
  await waitFor(() =>
    standin.control
      .requests({ method: "GET", path: `/self/uploads/${uploadId}/bookmarks` })
      .some((r) => r.status === 200),
  );
  await act(() => new Promise((r) => setTimeout(r, 10)));
  return hook;
}

describe("the bookmark list of an open session", () => {
  it("keeps the service's order until the first create sorts everything", async () => {
    seed(wire("c", 3000), wire("a", 1000), wire("b", 2000));
    const { result } = await openList();
    expect(stamps(result.current.items)).toEqual([3000, 1000, 2000]);
    await act(() => result.current.onCreate(2000, 4));
    expect(stamps(result.current.items)).toEqual([1000, 2000, 2000, 3000]);
    // The service's record replaced the temporary one in place, after the older 2000.
    const added = result.current.items[2]!;
    expect(added.id).not.toMatch(/^temp-/);
    expect(added.wordIndex).toBe(4);
    expect(result.current.items[1]!.id).toBe("b");
  });

  it("shows a temporary entry while a create runs and drops it silently when it fails", async () => {
    seed(wire("a", 1000));
    const { result } = await openList();
    standin.control.addRule({ method: "POST", path: `/self/uploads/${uploadId}/bookmarks`, status: 500, delayMs: 50 });
    let done!: Promise<void>;
    act(() => void (done = result.current.onCreate(500, null)));
    expect(result.current.items[0]!.id).toMatch(/^temp-\d+$/);
    expect(result.current.items[0]!.colour).toBe("blue");
    await act(() => done);
    expect(result.current.items.map((b) => b.id)).toEqual(["a"]);
    expect(logged).toContain("warn [Bookmarks] Failed to create bookmark");
  });

  it.each([
    ["delete", (a: ReturnType<typeof useBookmarkActions>) => a.onDelete("b"), "DELETE", "Failed to delete bookmark"],
    [
      "colour change",
      (a: ReturnType<typeof useBookmarkActions>) => a.onUpdateColour("b", "red"),
      "PUT",
      "Failed to update bookmark colour",
    ],
  ] as const)("a failed %s restores the list as it stood when it began", async (_name, run, method, message) => {
    seed(wire("a", 1000), wire("b", 2000));
    const { result } = await openList();
    const before = result.current.items;
    standin.control.addRule({ method, path: `/self/uploads/${uploadId}/bookmarks/b`, status: 500, delayMs: 50 });
    let done!: Promise<void>;
    act(() => void (done = run(result.current)));
    expect(result.current.items).not.toEqual(before);
    await act(() => done);
    expect(result.current.items).toEqual(before);
    expect(logged).toContain(`warn [Bookmarks] ${message}`);
  });

  it.each([
    ["removed", (a: ReturnType<typeof useBookmarkActions>, id: string) => a.onDelete(id), [], "blue"],
    ["recoloured", (a: ReturnType<typeof useBookmarkActions>, id: string) => a.onUpdateColour(id, "red"), [500], "red"],
  ] as const)(
    "a bookmark %s while its creation is pending stays so once the service answers",
    async (_name, act1, stampsAfter, colour) => {
      seed();
      const { result } = await openList();
      standin.control.addRule({ method: "POST", path: `/self/uploads/${uploadId}/bookmarks`, delayMs: 50 });
      let created!: Promise<void>;
      act(() => void (created = result.current.onCreate(500, null)));
      const temp = result.current.items[0]!.id;
      await act(() => act1(result.current, temp));
      await act(() => created);
      await act(() => new Promise((r) => setTimeout(r, 10)));
      expect(stamps(result.current.items)).toEqual(stampsAfter);
      const stored = standin.state.bookmarks.get(uploadId) ?? [];
      expect(stored.map((b) => b.timestamp)).toEqual(stampsAfter);
      if (stored.length) expect(stored[0]!.color).toBe(colour);
      expect(logged.filter((l) => l.startsWith("warn"))).toEqual([]);
    },
  );

  it("a successful colour change stands without merging the answer", async () => {
    seed(wire("a", 1000));
    const { result } = await openList();
    await act(() => result.current.onUpdateColour("a", "green"));
    expect(result.current.items[0]).toMatchObject({ colour: "green", updatedAt: "2026-01-01T00:00:00.000Z" });
    expect(standin.state.bookmarks.get(uploadId)![0]!.color).toBe("green");
  });

  it("does nothing without a primary media upload", async () => {
    const { result } = renderHook(() => useBookmarkActions({ uploadId: null }));
    await act(() => result.current.onCreate(1, null));
    expect(result.current.items).toEqual([]);
    expect(standin.control.requests()).toEqual([]);
  });

  it("a failed list leaves the list empty", async () => {
    standin.control.addRule({ method: "GET", path: `/self/uploads/${uploadId}/bookmarks`, status: 503 });
    const { result } = renderHook(() => useBookmarkActions({ uploadId }));
    await waitFor(() => standin.control.requests().some((r) => r.status === 503));
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(result.current.items).toEqual([]);
  });
});

describe("bookmark calls", () => {
  it("reads unknown colours as blue with one warning per bookmark", async () => {
    seed(wire("a", 1, "pink"), wire("b", 2, "pink"), wire("c", 3, "pink"), wire("d", 4, "red"));
    const list = await listBookmarks(uploadId);
    expect(list.map((b) => b.colour)).toEqual(["blue", "blue", "blue", "red"]);
    expect(
      logged.filter(
        (l) => l === 'warn [Bookmarks] Unexpected bookmark colour "pink" from server — falling back to blue',
      ),
    ).toHaveLength(3);
  });

  it("drops a list element that fails its schema, with one log line, and keeps the rest", async () => {
    standin.control.addRule({
      method: "GET",
      path: `/self/uploads/${uploadId}/bookmarks`,
      status: 200,
      body: { status: "success", data: [wire("a", 1), { id: "b", timestamp: "soon" }, null, wire("c", 3)] },
    });
    const list = await listBookmarks(uploadId);
    expect(list.map((b) => b.id)).toEqual(["a", "c"]);
    expect(logged.filter((l) => l.startsWith("warn [Bookmarks] Dropped malformed bookmark"))).toHaveLength(2);
  });

  it("percent-encodes both ids", async () => {
    const id = "a/b?c%";
    seed(wire(id, 1));
    await updateBookmarkColour(uploadId, id, "purple");
    await deleteBookmark(uploadId, id);
    const paths = standin.control.requests().map((r) => `${r.method} ${r.path}`);
    expect(paths).toEqual([
      `PUT /self/uploads/${uploadId}/bookmarks/a%2Fb%3Fc%25`,
      `DELETE /self/uploads/${uploadId}/bookmarks/a%2Fb%3Fc%25`,
    ]);
    await expect(listBookmarks("up/../x")).rejects.toMatchObject({ status: 404 });
    expect(standin.control.requests().at(-1)!.path).toBe("/self/uploads/up%2F..%2Fx/bookmarks");
  });

  it("sends a batch of timestamps and reads back blue bookmarks", async () => {
    const made = await createBookmarksBatch(uploadId, [1000, 0]);
    expect(made.map((b) => [b.timestamp, b.colour, b.wordIndex])).toEqual([
      [1000, "blue", null],
      [0, "blue", null],
    ]);
    expect(standin.control.requests().at(-1)!.body).toEqual({ timestamps: [1000, 0] });
    await expect(createBookmarksBatch(uploadId, [-5])).rejects.toMatchObject({ status: 400 });
  });

  it("offers the six colours in palette order with plain English labels", () => {
    expect(bookmarkColourOptions.map((o) => [o.value, o.label, o.token])).toEqual(
      ["red", "orange", "yellow", "green", "blue", "purple"].map((v) => [
        v,
        v[0]!.toUpperCase() + v.slice(1),
        `var(--color-bookmark-${v})`,
      ]),
    );
  });
});
