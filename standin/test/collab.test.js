import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";
import { connectCollab, waitFor } from "../src/collab/client.js";

async function setup() {
  const h = await withStandin();
  const { accessToken } = await h.login("student");
  const url = `ws://127.0.0.1:${h.s.port}/collaboration`;
  const control = async (method, path, body) => {
    const res = await fetch(`${h.s.url}/__standin/collab${path}`, {
      method,
      headers: body ? { "Content-Type": "application/json" } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    return { status: res.status, body: await res.json() };
  };
  const clients = [];
  const open = (name, token = accessToken) => {
    const c = connectCollab({ url, name, token });
    clients.push(c);
    return c;
  };
  const done = async () => {
    for (const c of clients) c.destroy();
    await h.s.close();
  };
  return { ...h, accessToken, url, control, open, done };
}

test("two clients' concurrent typing merges, and the dump shows both", async () => {
  const t = await setup();
  try {
    const a = t.open("sess-1");
    const b = t.open("sess-1");
    await Promise.all([a.synced, b.synced]);
    a.appendParagraph("from a");
    b.appendParagraph("from b");
    await waitFor(() => a.text().includes("from b") && b.text().includes("from a"), { what: "merge" });
    assert.equal(a.text(), b.text());
    await waitFor(async () => (await t.control("GET", "/documents/sess-1")).body.data.default === a.text(), {
      what: "stored",
    });
  } finally {
    await t.done();
  }
});

test("edits made while sockets are dropped and refused arrive after reconnecting", async () => {
  const t = await setup();
  try {
    const a = t.open("sess-2");
    const b = t.open("sess-2");
    await Promise.all([a.synced, b.synced]);
    await t.control("PUT", "/refuse", { refuse: true });
    const dropped = await t.control("POST", "/drop", { document: "sess-2" });
    assert.equal(dropped.body.data.dropped, 2);
    a.appendParagraph("typed offline");
    await new Promise((r) => setTimeout(r, 300));
    assert.ok(!b.text().includes("typed offline"));
    await t.control("PUT", "/refuse", { refuse: false });
    await waitFor(() => b.text().includes("typed offline"), {
      timeoutMs: 20_000,
      what: "offline edit after reconnect",
    });
  } finally {
    await t.done();
  }
});

test("refused tokens get a reason, one authentication each, and no reconnect loop", async () => {
  const t = await setup();
  try {
    const cases = [
      ["bad-token", "invalid-token"],
      [`${t.accessToken.slice(0, -3)}abc`, "invalid-token"],
    ];
    for (const [token, reason] of cases) {
      await t.control("POST", "/reset");
      const c = t.open("sess-3", token);
      await waitFor(() => c.events.authFailures.length > 0, { what: "auth failure" });
      assert.equal(c.events.authFailures[0], reason);
      c.destroy();
      await new Promise((r) => setTimeout(r, 300));
      const log = (await t.control("GET", "/auth-log")).body.data;
      assert.equal(log.length, 1, `one authentication for ${reason}`);
      assert.equal(log[0].ok, false);
    }
    const expired = t.s.tokensFor("u-student", { accessTtlMs: -1 }).accessToken;
    const c = t.open("sess-3", expired);
    await waitFor(() => c.events.authFailures.length > 0, { what: "expired failure" });
    assert.equal(c.events.authFailures[0], "token-expired");
  } finally {
    await t.done();
  }
});

test("a write to AI notes reaches nobody; professional notes are writable", async () => {
  const t = await setup();
  try {
    const a = t.open("sess-4.aiNotes");
    const b = t.open("sess-4.aiNotes");
    await Promise.all([a.synced, b.synced]);
    a.appendParagraph("not allowed");
    await new Promise((r) => setTimeout(r, 400));
    assert.ok(!b.text().includes("not allowed"));
    assert.equal((await t.control("GET", "/documents/sess-4.aiNotes")).body.data.default, "");
    const p = t.open("sess-4-ProNotes");
    await p.synced;
    p.document.transact(() => p.document.getMap("cv-seed").set("seeded", true));
    await waitFor(
      async () => (await t.control("GET", "/documents/sess-4-ProNotes")).body.data["cv-seed"].seeded === true,
      { what: "seed flag" },
    );
  } finally {
    await t.done();
  }
});

test("a document written as JSON reaches connected clients in the editor's XML mapping", async () => {
  const t = await setup();
  try {
    const a = t.open("sess-5");
    await a.synced;
    const doc = {
      type: "doc",
      content: [
        { type: "heading", attrs: { level: 2, textAlign: null }, content: [{ type: "text", text: "Title" }] },
        {
          type: "paragraph",
          content: [
            { type: "text", text: "bold", marks: [{ type: "bold" }] },
            { type: "text", text: " x" },
          ],
        },
        { type: "blockMath", attrs: { latex: "x^2" } },
      ],
    };
    const put = await t.control("PUT", "/documents/sess-5", { document: doc, seeded: true });
    assert.equal(put.status, 200);
    await waitFor(() => a.text().includes("Title"), { what: "written document" });
    assert.equal(
      a.text(),
      '<heading level="2">Title</heading><paragraph><bold>bold</bold> x</paragraph><blockmath latex="x^2"></blockmath>',
    );
    const fragment = a.document.getXmlFragment("default");
    assert.deepEqual(
      fragment.toArray().map((n) => n.nodeName),
      ["heading", "paragraph", "blockMath"],
    );
    assert.deepEqual(fragment.get(1).get(0).toDelta(), [
      { insert: "bold", attributes: { bold: {} } },
      { insert: " x" },
    ]);
    assert.deepEqual(put.body.data["cv-seed"], { seeded: true });
    const bad = await t.control("PUT", "/documents/sess-5", {
      document: { type: "doc", content: [{ text: "no type" }] },
    });
    assert.equal(bad.status, 400);
    assert.ok(a.text().includes("Title"), "a refused write keeps the document");
  } finally {
    await t.done();
  }
});

test("a caption room: dump in the caption layout, updates per connection with its awareness role, reset", async () => {
  const t = await setup();
  try {
    const captioner = t.open("cap-1");
    const guest = t.open("cap-1");
    await Promise.all([captioner.synced, guest.synced]);
    captioner.provider.setAwarenessField("role", "captioner");
    guest.provider.setAwarenessField("role", "guest");
    await new Promise((r) => setTimeout(r, 200));
    captioner.document.getMap("sessionMeta").set("partial", "hello");
    captioner.appendParagraph("First line");
    guest.document.transact(() => {
      guest.document.getMap("chatRegistry").set("g-1", { name: "Gil", firstMessageAt: 1 });
      guest.document.getMap("guestRegistry").set("g-1", { name: "Gil", joinedAt: 1 });
    });
    guest.document.getArray("chat:g-1").push([{ id: "m1", text: "hi" }]);
    // An overwrite names no parent in its update; a removal only deletes.
    captioner.document.getMap("sessionMeta").set("partial", "hello");
    guest.document.getMap("guestRegistry").set("g-2", { name: "Ana", joinedAt: 2 });
    await waitFor(() => captioner.document.getMap("guestRegistry").has("g-2"), { what: "the second guest" });
    guest.document.getMap("guestRegistry").delete("g-2");
    const dump = async () => (await t.control("GET", "/captions/cap-1")).body.data;
    await waitFor(async () => !("g-2" in (await dump()).guestRegistry) && (await dump()).chats["chat:g-1"], {
      what: "the removal in the dump",
    });
    assert.deepEqual(await dump(), {
      name: "cap-1",
      sessionMeta: { partial: "hello" },
      guestRegistry: { "g-1": { name: "Gil", joinedAt: 1 } },
      chatRegistry: { "g-1": { name: "Gil", firstMessageAt: 1 } },
      chats: { "chat:g-1": [{ id: "m1", text: "hi" }] },
      default: "<paragraph>First line</paragraph>",
    });
    const updates = (await t.control("GET", "/captions/cap-1/updates")).body.data;
    // Each connection's updates in its order; the two connections' interleave as they arrive.
    const of = (role) => updates.filter((u) => u.role === role).map((u) => u.touched.sort().join(" "));
    assert.deepEqual(of("captioner"), ["sessionMeta.partial", "default", "sessionMeta.partial"]);
    assert.deepEqual(of("guest"), [
      "chatRegistry.g-1 guestRegistry.g-1",
      "chat:g-1",
      "guestRegistry.g-2",
      "guestRegistry.g-2",
    ]);
    assert.equal(updates.length, 7);
    const sockets = (role) => new Set(updates.filter((u) => u.role === role).map((u) => u.socketId));
    assert.equal(sockets("captioner").size, 1);
    assert.equal(sockets("guest").size, 1);
    assert.notDeepEqual(sockets("captioner"), sockets("guest"));
    // The removal names no client: its role is its connection's.
    const guestUpdates = updates.filter((u) => u.role === "guest");
    assert.deepEqual(
      updates.filter((u) => u.clients.length !== 1),
      [guestUpdates[guestUpdates.length - 1]],
    );
    assert.ok(updates.every((u) => u.bytes > 0));
    assert.equal((await t.control("GET", "/captions/unknown-room/updates")).status, 404);
    captioner.destroy();
    guest.destroy();
    await t.control("POST", "/reset");
    assert.equal((await t.control("GET", "/captions/cap-1/updates")).status, 404);
  } finally {
    await t.done();
  }
});
