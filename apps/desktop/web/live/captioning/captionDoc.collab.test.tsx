// Two clients of the caption document on the collaboration stand-in.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import * as Y from "yjs";

vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() }),
}));

import { startStandin, DEMO_USERS, DEMO_PASSWORD_DEFAULT } from "../../../../../standin/src/index.js";
import {
  captionDocHasContent,
  captionFragmentOf,
  chatChannelName,
  chatChannelOf,
  chatRegistryOf,
  guestRegistryOf,
  readSessionMeta,
  sessionMetaOf,
} from "./captionDoc";
import {
  GUEST_UUID_KEY,
  removeGuestEntry,
  sendAsGuest,
  useChatChannel,
  useChatRegistry,
  useGuestIdentity,
  useGuestRegistry,
} from "./chat";
import { useCaptionDoc, type LastWrite } from "./useCaptionDoc";

type Standin = Awaited<ReturnType<typeof startStandin>>;
let standin: Standin;
let collabUrl: string;
let token: string;

beforeAll(async () => {
  standin = await startStandin({});
  collabUrl = `${standin.url.replace("http", "ws")}/collaboration`;
  const res = await fetch(`${standin.url}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: DEMO_USERS.notetaker.email, password: DEMO_PASSWORD_DEFAULT }),
  });
  token = ((await res.json()) as { data: { accessToken: string } }).data.accessToken;
});
afterAll(async () => {
  await standin.close();
});

async function until(check: () => boolean, what: string, ms = 10_000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await act(() => new Promise((r) => setTimeout(r, 20)));
  }
}

let room = 0;
const newRoom = () => `caption-test-${Date.now()}-${room++}`;

function open(
  sessionId: string,
  role: "captioner" | "guest",
  lastWrites?: LastWrite[],
  serverUrl: string | null = collabUrl,
) {
  const hook = renderHook(() => useCaptionDoc(serverUrl, sessionId, role, token, { lastWrites }));
  const ready = () => until(() => hook.result.current.isConnected, `the ${role}'s connection`);
  return { hook, doc: () => hook.result.current.ydoc, ready };
}

/** The guest page's part of the document: its connection, its identity and its registered removal. */
function openGuestPage(sessionId: string, uuid: string) {
  sessionStorage.setItem(GUEST_UUID_KEY, uuid);
  const hook = renderHook(() => {
    const d = useCaptionDoc(collabUrl, sessionId, "guest", token, { lastWrites: [removeGuestEntry(uuid)] });
    return { ...d, identity: useGuestIdentity(d.ydoc) };
  });
  const ready = () => until(() => hook.result.current.isConnected, "the guest's connection");
  return { hook, ready };
}

describe("caption document on the collaboration server", () => {
  it("a guest's first message: the channel is registered in an earlier transaction than the message", async () => {
    const id = newRoom();
    const captioner = open(id, "captioner");
    const guest = open(id, "guest");
    await captioner.ready();
    await guest.ready();
    const cDoc = captioner.doc();
    const seen: string[] = [];
    chatRegistryOf(cDoc).observe(() => seen.push("registry"));
    chatChannelOf(cDoc, chatChannelName("g-1")).observe(() => seen.push("message"));
    const perUpdate: number[] = [];
    cDoc.on("update", () => perUpdate.push(seen.length));
    sendAsGuest(guest.doc(), { uuid: "g-1", name: "Gil" }, "hello");
    await until(() => seen.length === 2, "the message");
    expect(seen).toEqual(["registry", "message"]);
    // Two updates, the registry alone in the first.
    expect(perUpdate).toEqual([1, 2]);
    captioner.hook.unmount();
    guest.hook.unmount();
  });

  it("rename before the first message; closing the guest removes only its presence", async () => {
    localStorage.clear();
    const id = newRoom();
    const uuid = "5b1e0c2a-1111-4111-8111-111111111111";
    const captioner = open(id, "captioner");
    await captioner.ready();
    const cDoc = captioner.doc();
    const guests = renderHook(() => useGuestRegistry(cDoc));
    const channels = renderHook(() => useChatRegistry(cDoc));
    const page = openGuestPage(id, uuid);
    await page.ready();
    await until(() => guests.result.current.length === 1, "the guest's presence");
    expect(guests.result.current[0]).toMatchObject({ uuid, name: "Guest 5B1" });
    act(() => page.hook.result.current.identity.rename("  Ana "));
    await until(() => guests.result.current[0]?.name === "Ana", "the rename");
    expect(channels.result.current).toEqual([]);
    act(() => void sendAsGuest(page.hook.result.current.ydoc, page.hook.result.current.identity, "Hi there"));
    await until(() => channels.result.current.length === 1, "the channel");
    expect(channels.result.current[0]).toMatchObject({ uuid, name: "Ana" });
    page.hook.unmount();
    await until(() => guests.result.current.length === 0, "the presence removal");
    expect(channels.result.current).toHaveLength(1);
    const chat = renderHook(() => useChatChannel(cDoc, chatChannelName(uuid), "captioner", "Captioner"));
    expect(chat.result.current.messages.map((m) => [m.senderName, m.text])).toEqual([["Ana", "Hi there"]]);
    captioner.hook.unmount();
  });

  it("the captioner's registered last write reaches the guest before the disconnect", async () => {
    const id = newRoom();
    const captioner = open(id, "captioner", [(doc) => sessionMetaOf(doc).set("captionerLastSeen", "0")]);
    const guest = open(id, "guest");
    await captioner.ready();
    await guest.ready();
    act(() => sessionMetaOf(captioner.doc()).set("captionerLastSeen", String(Date.now())));
    await until(() => readSessionMeta(guest.doc()).captionerLastSeen !== "0", "the heartbeat");
    captioner.hook.unmount();
    await until(() => readSessionMeta(guest.doc()).captionerLastSeen === "0", "the last write");
    const res = await fetch(`${standin.url}/__standin/collab/captions/${id}/updates`);
    const updates = ((await res.json()) as { data: { role: string | null; touched: string[] }[] }).data;
    const lastSeen = updates.filter((u) => u.touched.includes("sessionMeta.captionerLastSeen"));
    expect(lastSeen.map((u) => u.role)).toEqual(["captioner", "captioner"]);
    guest.hook.unmount();
  });

  it("without a server the captions stay local", async () => {
    const id = newRoom();
    const local = open(id, "captioner", undefined, null);
    const peer = open(id, "guest");
    await peer.ready();
    act(() => sessionMetaOf(local.doc()).set("partial", "only here"));
    await act(() => new Promise((r) => setTimeout(r, 300)));
    expect(readSessionMeta(peer.doc()).partial).toBe("");
    expect(local.hook.result.current.isConnected).toBe(false);
    local.hook.unmount();
    peer.hook.unmount();
  });

  it.each<[string, (f: Y.XmlFragment) => void, boolean]>([
    ["blank and spaces-only paragraphs", (f) => f.insert(0, [new Y.XmlElement("paragraph"), paragraph("   ")]), false],
    ["an empty heading", (f) => f.insert(0, [new Y.XmlElement("heading")]), true],
    ["a hard break", (f) => f.insert(0, [withChild(new Y.XmlElement("hardBreak"))]), true],
    ["inline math", (f) => f.insert(0, [withChild(new Y.XmlElement("inlineMath"))]), true],
    [
      "a bold word",
      (f) => {
        const p = paragraph("");
        f.insert(0, [p]);
        (p.get(0) as Y.XmlText).insert(0, "Yes", { bold: true });
      },
      true,
    ],
  ])("content as the peer sees it: %s → %s", async (_, write, expected) => {
    const id = newRoom();
    const captioner = open(id, "captioner");
    const guest = open(id, "guest");
    await captioner.ready();
    await guest.ready();
    act(() => write(captionFragmentOf(captioner.doc())));
    await until(() => captionFragmentOf(guest.doc()).length > 0, "the captions");
    expect(captionDocHasContent(captionFragmentOf(guest.doc()))).toBe(expected);
    captioner.hook.unmount();
    guest.hook.unmount();
  });

  it("skips malformed values a peer wrote", async () => {
    const id = newRoom();
    const writer = open(id, "guest");
    const reader = open(id, "captioner");
    await writer.ready();
    await reader.ready();
    act(() => {
      const d = writer.doc();
      guestRegistryOf(d).set("__proto__", { name: "P", joinedAt: 1 });
      guestRegistryOf(d).set("n", 5);
      guestRegistryOf(d).set("x", null);
      guestRegistryOf(d).set("long", { name: "y".repeat(10_000), joinedAt: 2 });
      chatRegistryOf(d).set("c", "not an entry");
      chatChannelOf(d, "chat:c").push([
        { not: "a message" },
        3,
        { id: "m", senderRole: "guest", senderName: "C", text: "ok", timestamp: 1 },
      ]);
      sessionMetaOf(d).set("partial", { html: "<b>x</b>" });
    });
    const rDoc = reader.doc();
    await until(() => chatChannelOf(rDoc, "chat:c").length === 3, "the peer's writes");
    const guests = renderHook(() => useGuestRegistry(rDoc));
    const channels = renderHook(() => useChatRegistry(rDoc));
    const chat = renderHook(() => useChatChannel(rDoc, "chat:c", "captioner", "Captioner"));
    expect(guests.result.current.map((g) => g.uuid)).toEqual(["__proto__", "long"]);
    expect(channels.result.current).toEqual([]);
    expect(chat.result.current.messages.map((m) => m.id)).toEqual(["m"]);
    expect(readSessionMeta(rDoc).partial).toBe("");
    writer.hook.unmount();
    reader.hook.unmount();
  });
});

function paragraph(text: string) {
  const p = new Y.XmlElement("paragraph");
  p.insert(0, [new Y.XmlText(text)]);
  return p;
}

function withChild(child: Y.XmlElement) {
  const p = new Y.XmlElement("paragraph");
  p.insert(0, [child]);
  return p;
}
