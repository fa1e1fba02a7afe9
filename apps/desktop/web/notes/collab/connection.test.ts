import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import type { Editor } from "@tiptap/core";
import { startTestStandin, demoUserId, type Standin } from "@shell/test/standin";
import { createCollabConnection, type CollabStatus } from "./connection";
import { coversDocument, createWindowBridge } from "./windowBridge";
import { hasUnsyncedNotes } from "./unsynced";

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(async () => {
  await standin.close();
});
const control = (method: string, path: string, body?: unknown) =>
  fetch(`${standin.url}/__standin/collab${path}`, {
    method,
    headers: body ? { "Content-Type": "application/json" } : {},
    body: body ? JSON.stringify(body) : undefined,
  }).then((r) => r.json());
const until = async (check: () => boolean | Promise<boolean>, what: string) => {
  const end = Date.now() + 10_000;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
};
const url = () => `ws://127.0.0.1:${standin.port}/collaboration`;
const paragraph = (doc: Y.Doc, text: string) => {
  const p = new Y.XmlElement("paragraph");
  const t = new Y.XmlText();
  t.insert(0, text);
  p.insert(0, [t]);
  doc.getXmlFragment("default").push([p]);
};

describe("collaboration connection", () => {
  it('"bad-token": disconnected, one authentication, no retry, and later edits count as unsynced', async () => {
    await control("POST", "/reset");
    const statuses: CollabStatus[] = [];
    const conn = createCollabConnection(
      { serverUrl: url(), roomName: "room-bad", token: "bad-token" },
      { onStatus: (s) => statuses.push(s), onSynced: () => undefined },
    );
    await until(() => statuses.at(-1) === "disconnected" && statuses.includes("connected"), "the refusal");
    await new Promise((r) => setTimeout(r, 1500));
    expect((await control("GET", "/auth-log")).data).toHaveLength(1);
    expect(conn.hasUnsyncedEdits()).toBe(false);
    paragraph(conn.ydoc, "kept only here");
    expect(conn.hasUnsyncedEdits()).toBe(true);
    expect(hasUnsyncedNotes()).toBe(true);
    conn.destroy();
    expect(hasUnsyncedNotes()).toBe(false);
  });

  it("asks the token function at each connection, so a renewed token is used after a drop", async () => {
    await control("POST", "/reset");
    const token = vi.fn(async () => standin.tokensFor(demoUserId(standin, "student")).accessToken);
    let synced = 0;
    const conn = createCollabConnection(
      { serverUrl: url(), roomName: "room-token", token },
      { onStatus: () => undefined, onSynced: () => synced++ },
    );
    await until(() => synced > 0, "the first sync");
    await control("POST", "/drop", { document: "room-token" });
    await until(() => token.mock.calls.length >= 2, "a second token request");
    await until(
      async () => (await control("GET", "/auth-log")).data.filter((e: { ok: boolean }) => e.ok).length >= 2,
      "a second authentication",
    );
    conn.destroy();
  });
});

describe("window bridge", () => {
  it("a window opened later catches up from another by the state-vector exchange; malformed messages are dropped", async () => {
    const first = new Y.Doc();
    paragraph(first, "written while offline");
    const a = createWindowBridge(first, "room-bridge")!;
    const second = new Y.Doc();
    const b = createWindowBridge(second, "room-bridge")!;
    await until(() => second.getXmlFragment("default").toString().includes("written while offline"), "catch-up");
    const junk = new BroadcastChannel("room-bridge");
    junk.postMessage({ type: "update", update: "not bytes" });
    junk.postMessage("hello");
    paragraph(second, "and back");
    await until(() => first.getXmlFragment("default").toString().includes("and back"), "the reply");
    expect(first.getXmlFragment("default").length).toBe(2);
    junk.close();
    a.destroy();
    b.destroy();
  });
});

describe("a closed editor's unsynced edits", () => {
  it("reach a window that opens the document after the editor has gone, as a pop-out does", async () => {
    await control("POST", "/reset");
    const statuses: CollabStatus[] = [];
    const main = createCollabConnection(
      { serverUrl: url(), roomName: "room-handoff", token: "bad-token" },
      { onStatus: (s) => statuses.push(s), onSynced: () => undefined },
    );
    await until(() => statuses.at(-1) === "disconnected" && statuses.includes("connected"), "the refusal");
    paragraph(main.ydoc, "typed in the main window while offline");
    expect(main.hasUnsyncedEdits()).toBe(true);
    // The main editor goes first; the pop-out's editor opens afterwards.
    main.destroy();
    const popout = createCollabConnection(
      { serverUrl: url(), roomName: "room-handoff", token: "bad-token" },
      { onStatus: () => undefined, onSynced: () => undefined },
      new Y.Doc(),
    );
    await until(
      () => popout.ydoc.getXmlFragment("default").toString().includes("typed in the main window while offline"),
      "the pop-out to catch up",
    );
    popout.destroy();
  });

  it("are let go once another window holds them all", async () => {
    const first = new Y.Doc();
    paragraph(first, "only here");
    const a = createWindowBridge(first, "room-covered")!;
    const acks: Uint8Array[] = [];
    a.onPeerState = (sv) => acks.push(sv);
    const second = new Y.Doc();
    const b = createWindowBridge(second, "room-covered")!;
    await until(() => acks.some((sv) => coversDocument(sv, first)), "the other window's state covering ours");
    expect(coversDocument(Y.encodeStateVector(new Y.Doc()), first)).toBe(false);
    a.destroy();
    b.destroy();
  });
});

describe("editor over a refused connection", () => {
  it('shows "Offline" after "bad-token", keeps editing locally and counts the edit as unsynced', async () => {
    const { render, screen, waitFor, act, cleanup } = await import("@testing-library/react");
    const { createElement } = await import("react");
    const { NoteEditor } = await import("../editor/NoteEditor");
    await control("POST", "/reset");
    let editor: Editor | null = null;
    render(
      createElement(NoteEditor, {
        collaboration: { serverUrl: url(), roomName: "room-ui", token: "bad-token" },
        onEditorReady: (e) => (editor = e),
      }),
    );
    expect(screen.getByTestId("collab-status")).toHaveTextContent("Offline");
    await waitFor(async () => expect((await control("GET", "/auth-log")).data).toHaveLength(1), { timeout: 10_000 });
    await new Promise((r) => setTimeout(r, 500));
    expect(screen.getByTestId("collab-status")).toHaveTextContent("Offline");
    act(() => void editor!.commands.insertContent("typed after the refusal"));
    expect(editor!.getText()).toContain("typed after the refusal");
    expect(hasUnsyncedNotes()).toBe(true);
    cleanup();
    expect(hasUnsyncedNotes()).toBe(false);
    expect((await control("GET", "/auth-log")).data).toHaveLength(1);
  });
});
