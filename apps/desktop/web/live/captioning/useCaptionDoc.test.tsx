import { describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import * as Y from "yjs";

vi.mock("@shell/lib/logger", () => ({
  createLogger: () => ({ debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() }),
}));

import { readSessionMeta, sessionMetaOf } from "./captionDoc";
import { useCaptionDoc, type CaptionDocProviderOptions, type LastWrite } from "./useCaptionDoc";

function fakeProviders() {
  const log: string[] = [];
  const made: (CaptionDocProviderOptions & { awareness: unknown })[] = [];
  const createProvider = (options: CaptionDocProviderOptions) => {
    const entry = { ...options, awareness: undefined as unknown };
    made.push(entry);
    log.push(`connect ${options.name}`);
    return {
      setAwareness(state: unknown) {
        entry.awareness = state;
        log.push(`awareness ${JSON.stringify(state)}`);
      },
      destroy() {
        log.push("destroy");
      },
    };
  };
  return { log, made, createProvider };
}

describe("useCaptionDoc", () => {
  it("runs the owner's last writes in order while connected, then clears presence, then closes", () => {
    const { log, createProvider } = fakeProviders();
    const lastWrites: LastWrite[] = [
      (doc) => {
        sessionMetaOf(doc).set("captionerLastSeen", "0");
        log.push("write lastSeen");
      },
      () => {
        throw new Error("broken write");
      },
      () => void log.push("write second"),
    ];
    const { result, unmount } = renderHook(() =>
      useCaptionDoc("ws://127.0.0.1:1/collaboration", "s1", "captioner", "tok", { lastWrites, createProvider }),
    );
    const doc = result.current.ydoc;
    unmount();
    expect(log).toEqual([
      "connect s1",
      'awareness {"role":"captioner"}',
      "write lastSeen",
      "write second",
      "awareness null",
      "destroy",
    ]);
    expect(readSessionMeta(doc).captionerLastSeen).toBe("0");
  });

  it("follows the client's status, keeps the document per session id, and asks a token function at connection", async () => {
    const { made, createProvider, log } = fakeProviders();
    let token = "first";
    const getToken = async () => token;
    const { result, rerender } = renderHook(
      ({ id }) => useCaptionDoc("ws://h/collaboration", id, undefined, getToken, { createProvider }),
      {
        initialProps: { id: "a" },
      },
    );
    const docA = result.current.ydoc;
    expect(result.current.isConnected).toBe(false);
    expect(made[0]!.awareness).toEqual({ role: "guest" });
    act(() => made[0]!.onStatus("connected"));
    expect(result.current.isConnected).toBe(true);
    // A drop shows as offline until the client has reconnected.
    for (const [status, connected] of [
      ["disconnected", false],
      ["connecting", false],
      ["connected", true],
    ] as const) {
      act(() => made[0]!.onStatus(status));
      expect(result.current.isConnected, status).toBe(connected);
    }
    token = "refreshed";
    expect(await (made[0]!.token as () => Promise<string>)()).toBe("refreshed");
    rerender({ id: "a" });
    expect(result.current.ydoc).toBe(docA);
    rerender({ id: "b" });
    expect(result.current.ydoc).not.toBe(docA);
    expect(result.current.isConnected).toBe(false);
    expect(log).toContain("destroy");
    expect(made.map((m) => m.name)).toEqual(["a", "b"]);
    // A late status of the closed client changes nothing.
    act(() => made[0]!.onStatus("connected"));
    expect(result.current.isConnected).toBe(false);
  });

  it("a role change clears presence before publishing the new role", () => {
    const { log, createProvider } = fakeProviders();
    const { rerender } = renderHook(({ role }) => useCaptionDoc("ws://h/c", "s", role, null, { createProvider }), {
      initialProps: { role: "guest" as "guest" | "captioner" },
    });
    rerender({ role: "captioner" });
    expect(log.slice(1)).toEqual(['awareness {"role":"guest"}', "awareness null", 'awareness {"role":"captioner"}']);
  });

  it("counts a caption, a chat line or the end mark as pending until the server has everything, not the heartbeat", () => {
    const { made, createProvider } = fakeProviders();
    const { result } = renderHook(() => useCaptionDoc("ws://h/c", "s", "captioner", null, { createProvider }));
    const doc = result.current.ydoc;
    const meta = sessionMetaOf(doc);
    act(() => {
      meta.set("captionerLastSeen", "123");
      meta.set("partial", "hel");
    });
    expect(result.current.hasPendingChanges).toBe(false);
    const lasting: [string, () => void][] = [
      ["a caption", () => doc.getXmlFragment("default").insert(0, [new Y.XmlElement("paragraph")])],
      ["the end mark", () => meta.set("sessionEnded", "true")],
      ["a reply", () => doc.getArray("chat:g").push([{ id: "m" }])],
    ];
    for (const [what, write] of lasting) {
      act(write);
      expect(result.current.hasPendingChanges, what).toBe(true);
      // Acknowledged in part: still pending.
      act(() => made[0]!.onUnsyncedChanges?.(2));
      expect(result.current.hasPendingChanges, what).toBe(true);
      act(() => made[0]!.onUnsyncedChanges?.(0));
      expect(result.current.hasPendingChanges, what).toBe(false);
    }
    // A peer's change is theirs to keep.
    const peer = new Y.Doc();
    peer.getXmlFragment("default").insert(0, [new Y.XmlElement("paragraph")]);
    act(() => Y.applyUpdate(doc, Y.encodeStateAsUpdate(peer)));
    expect(result.current.hasPendingChanges).toBe(false);
  });

  it("without a server the document stays local and writable", () => {
    const { made, createProvider } = fakeProviders();
    const { result, unmount } = renderHook(() => useCaptionDoc(null, "s", "captioner", null, { createProvider }));
    sessionMetaOf(result.current.ydoc as Y.Doc).set("partial", "hello");
    expect(readSessionMeta(result.current.ydoc).partial).toBe("hello");
    expect(made).toHaveLength(0);
    expect(result.current.isConnected).toBe(false);
    unmount();
  });
});
