import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import * as Y from "yjs";

vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() }),
}));

import { chatChannelName, chatChannelOf, chatRegistryOf, guestRegistryOf } from "./captionDoc";
import {
  GUEST_NAME_KEY,
  GUEST_UUID_KEY,
  defaultGuestName,
  randomUuid,
  sendAsGuest,
  useChatChannel,
  useChatRegistry,
  useGuestIdentity,
  useGuestRegistry,
  useGuestSend,
} from "./chat";

/** Two documents kept in step the way a server relays updates, with each update counted as one transaction. */
function linkedDocs() {
  const a = new Y.Doc();
  const b = new Y.Doc();
  const seenByB: Uint8Array[] = [];
  a.on("update", (u: Uint8Array, origin: unknown) => {
    if (origin !== "peer") {
      seenByB.push(u);
      Y.applyUpdate(b, u, "peer");
    }
  });
  b.on("update", (u: Uint8Array, origin: unknown) => {
    if (origin !== "peer") Y.applyUpdate(a, u, "peer");
  });
  return { a, b, seenByB };
}

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
});
afterEach(() => vi.restoreAllMocks());

describe("chat channel", () => {
  it("stores trimmed texts, appends nothing for blanks, and follows a new array name", () => {
    const doc = new Y.Doc();
    const { result, rerender } = renderHook(({ name }) => useChatChannel(doc, name, "captioner", "Captioner"), {
      initialProps: { name: "chat:g1" },
    });
    act(() => result.current.sendMessage("   "));
    act(() => result.current.sendMessage("  hello there \n"));
    expect(result.current.messages).toHaveLength(1);
    expect(result.current.messages[0]).toMatchObject({
      senderRole: "captioner",
      senderName: "Captioner",
      text: "hello there",
    });
    expect(result.current.messages[0]!.id).toMatch(/^[0-9a-f-]{36}$/);
    const first = result.current.messages;
    rerender({ name: "chat:g1" });
    expect(result.current.messages).toBe(first);
    chatChannelOf(doc, "chat:g2").push([
      { id: "x", senderRole: "guest", senderName: "G", text: "other", timestamp: 1 },
    ]);
    rerender({ name: "chat:g2" });
    expect(result.current.messages.map((m) => m.text)).toEqual(["other"]);
  });

  it("skips malformed messages a peer appended", () => {
    const doc = new Y.Doc();
    chatChannelOf(doc, "chat:g").push([
      { id: "1", senderRole: "guest", senderName: "G", text: "ok", timestamp: 1 },
      "text",
      null,
      7,
      { id: "2", senderRole: "admin", senderName: "G", text: "role", timestamp: 2 },
      { id: "3", senderRole: "guest", senderName: "G", text: "", timestamp: 3 },
      { id: "4", senderRole: "guest", senderName: "<b>x</b>", text: "<img src=x onerror=alert(1)>", timestamp: 4 },
    ]);
    const { result } = renderHook(() => useChatChannel(doc, "chat:g", "guest", "G"));
    expect(result.current.messages.map((m) => m.id)).toEqual(["1", "4"]);
  });
});

describe("registries", () => {
  it("list guests by joinedAt and channels by firstMessageAt, re-read on remote changes", () => {
    const { a, b } = linkedDocs();
    const guests = renderHook(() => useGuestRegistry(b));
    const channels = renderHook(() => useChatRegistry(b));
    act(() => {
      guestRegistryOf(a).set("late", { name: "Late", joinedAt: 20 });
      guestRegistryOf(a).set("early", { name: "Early", joinedAt: 10 });
      guestRegistryOf(a).set("tie", { name: "Tie", joinedAt: 20 });
      guestRegistryOf(a).set("__proto__", { name: "P", joinedAt: 30 });
      guestRegistryOf(a).set("bad", { name: 1 });
      chatRegistryOf(a).set("x", { name: "X", firstMessageAt: 2 });
      chatRegistryOf(a).set("y", { name: "Y", firstMessageAt: 1 });
      chatRegistryOf(a).set("n", null);
    });
    expect(guests.result.current.map((g) => g.uuid)).toEqual(["early", "late", "tie", "__proto__"]);
    expect(channels.result.current).toEqual([
      { uuid: "y", name: "Y", firstMessageAt: 1 },
      { uuid: "x", name: "X", firstMessageAt: 2 },
    ]);
  });
});

describe("guest identity", () => {
  it("keeps the id per tab and names a guest without a stored name after it", () => {
    sessionStorage.setItem(GUEST_UUID_KEY, "3fa9c1d2-0000-4000-8000-000000000000");
    const doc = new Y.Doc();
    const { result } = renderHook(() => useGuestIdentity(doc));
    expect(result.current).toMatchObject({ uuid: "3fa9c1d2-0000-4000-8000-000000000000", name: "Guest 3FA" });
    expect(guestRegistryOf(doc).get(result.current.uuid)).toMatchObject({ name: "Guest 3FA" });
  });

  it("makes and keeps a new id; without session storage it still works, unkept", () => {
    const doc = new Y.Doc();
    const first = renderHook(() => useGuestIdentity(doc));
    expect(sessionStorage.getItem(GUEST_UUID_KEY)).toBe(first.result.current.uuid);
    first.unmount();
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    const second = renderHook(() => useGuestIdentity(doc));
    expect(second.result.current.uuid).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    act(() => second.result.current.rename("Kim"));
    expect(second.result.current.name).toBe("Kim");
  });

  it("without crypto.randomUUID makes v4 UUIDs from getRandomValues", () => {
    const original = crypto.randomUUID;
    Object.defineProperty(crypto, "randomUUID", { value: undefined, configurable: true });
    try {
      const ids = new Set(Array.from({ length: 50 }, randomUuid));
      expect(ids.size).toBe(50);
      for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    } finally {
      Object.defineProperty(crypto, "randomUUID", { value: original, configurable: true });
    }
  });

  it("renames: blanks change nothing; a trimmed name goes to storage, presence and, once written, the chat registry", () => {
    const doc = new Y.Doc();
    const { result } = renderHook(() => useGuestIdentity(doc));
    const uuid = result.current.uuid;
    const joinedAt = (guestRegistryOf(doc).get(uuid) as { joinedAt: number }).joinedAt;
    act(() => result.current.rename("   "));
    expect(result.current.name).toBe(defaultGuestName(uuid));
    act(() => result.current.rename("  Ana  "));
    expect(localStorage.getItem(GUEST_NAME_KEY)).toBe("Ana");
    expect(guestRegistryOf(doc).get(uuid)).toEqual({ name: "Ana", joinedAt });
    // Renamed before the first message: no channel yet.
    expect(chatRegistryOf(doc).has(uuid)).toBe(false);
    act(() => void sendAsGuest(doc, result.current, "first"));
    expect(chatRegistryOf(doc).get(uuid)).toMatchObject({ name: "Ana" });
    act(() => result.current.rename("Bo"));
    expect(chatRegistryOf(doc).get(uuid)).toMatchObject({ name: "Bo" });
    // Sent messages keep the name they were sent with.
    expect((chatChannelOf(doc, chatChannelName(uuid)).get(0) as { senderName: string }).senderName).toBe("Ana");
  });

  it("a cancelled unload keeps the presence entry; the page going removes it", () => {
    const { a, b } = linkedDocs();
    const { result, unmount } = renderHook(() => useGuestIdentity(a));
    const uuid = result.current.uuid;
    const keep = (e: Event) => e.preventDefault();
    window.addEventListener("beforeunload", keep);
    try {
      expect(window.dispatchEvent(new Event("beforeunload", { cancelable: true }))).toBe(false);
      expect(guestRegistryOf(b).has(uuid)).toBe(true);
      window.dispatchEvent(new Event("pagehide"));
      expect(guestRegistryOf(b).has(uuid)).toBe(false);
    } finally {
      window.removeEventListener("beforeunload", keep);
      unmount();
    }
  });

  it("closing the viewer removes only the presence entry", () => {
    const { a, b } = linkedDocs();
    const { result, unmount } = renderHook(() => useGuestIdentity(a));
    const uuid = result.current.uuid;
    act(() => void sendAsGuest(a, result.current, "hi"));
    expect(guestRegistryOf(b).has(uuid)).toBe(true);
    unmount();
    expect(guestRegistryOf(b).has(uuid)).toBe(false);
    expect(chatRegistryOf(b).has(uuid)).toBe(true);
    expect(chatChannelOf(b, chatChannelName(uuid)).length).toBe(1);
  });
});

describe("the guest's send", () => {
  it("registers the channel in an earlier transaction than the first message, and only once", () => {
    const { a, b, seenByB } = linkedDocs();
    const order: string[] = [];
    chatRegistryOf(b).observe(() => order.push("registry"));
    chatChannelOf(b, "chat:g").observe(() => order.push("message"));
    const guest = { uuid: "g", name: "Gil" };
    const { result } = renderHook(() => useGuestSend(a, { ...guest, rename: () => undefined }));
    act(() => result.current("  one "));
    expect(seenByB).toHaveLength(2);
    expect(order).toEqual(["registry", "message"]);
    act(() => result.current("two"));
    expect(order).toEqual(["registry", "message", "message"]);
    expect(chatRegistryOf(b).get("g")).toMatchObject({ name: "Gil" });
    expect(
      chatChannelOf(b, "chat:g")
        .toArray()
        .map((m) => (m as { text: string }).text),
    ).toEqual(["one", "two"]);
  });
});
