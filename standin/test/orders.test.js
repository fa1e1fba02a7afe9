import { test } from "node:test";
import assert from "node:assert/strict";
import { request } from "node:http";
import { withStandin } from "./helpers.js";
import { render } from "../src/routes/tiptapHtml.js";

test("an order is placed once per recording, priced from its length, and listed for its owner only", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const student = await login("student");
  const other = await login("notetaker");
  const session = (await call("GET", "/self/sessions", { token: student.accessToken })).body.data.find(
    (x) => x.title === "Work and energy",
  );
  const detail = (await call("GET", `/self/sessions/${session.id}`, { token: student.accessToken })).body.data;
  const upload = detail.uploads[0];

  const placed = await call("POST", "/self/orders", {
    token: student.accessToken,
    body: { orderType: "pro-notes", uploadId: upload.id, turnaroundTime: "24hours" },
  });
  assert.equal(placed.status, 200);
  const order = placed.body.data;
  assert.equal(order.orderStatus, "pending-payment");
  assert.equal(order.unitAmount, 1234);
  assert.equal(order.totalAmount, Math.round((1234 * upload.duration) / 3_600_000));
  assert.equal(order.currency, "usd");
  assert.deepEqual(Object.keys(order.paymentIntent), ["client_secret", "id"]);
  assert.equal(typeof order.ephemeralKey, "string");
  assert.equal(order.notes, undefined);

  const again = (await call("GET", `/self/sessions/${session.id}`, { token: student.accessToken })).body.data;
  assert.deepEqual(
    again.orders.map((o) => [o.id, o.orderStatus]),
    [[order.id, "pending-payment"]],
  );
  const mine = (await call("GET", "/self/orders", { token: student.accessToken })).body.data;
  assert.ok(mine.some((o) => o.id === order.id));
  assert.ok(mine.some((o) => o.id === "order-demo-completed" && o.orderStatus === "completed"));
  assert.equal((await call("GET", "/self/orders", { token: other.accessToken })).body.data.length, 0);

  for (const [body, status] of [
    [{ orderType: "captions", uploadId: upload.id }, 400],
    [{ orderType: "pro-notes" }, 400],
    [{ orderType: "pro-notes", uploadId: upload.id, turnaroundTime: "1hour" }, 400],
    [{ orderType: "pro-notes", uploadId: "no-such-upload" }, 404],
  ]) {
    assert.equal((await call("POST", "/self/orders", { token: student.accessToken, body })).status, status);
  }
  assert.equal(
    (
      await call("POST", "/self/orders", {
        token: other.accessToken,
        body: { orderType: "pro-notes", uploadId: upload.id },
      })
    ).status,
    403,
  );
  assert.equal(
    (await call("POST", "/self/orders", { body: { orderType: "pro-notes", uploadId: upload.id } })).status,
    401,
  );
});

test("delivered notes download, convert to HTML without envelope, and the note-taker submits for review", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const student = await login("student");
  const notetaker = await login("notetaker");
  const notes = await call("GET", "/self/orders/order-demo-completed/download", { token: student.accessToken });
  assert.equal(notes.status, 200);
  const doc = JSON.parse(notes.body.data.notes);
  assert.equal(doc.type, "doc");
  assert.equal(
    (await call("GET", "/self/orders/order-demo-completed/download", { token: notetaker.accessToken })).status,
    404,
  );

  const res = await fetch(`${s.url}/api/utils/convert-tiptap-json-to-html`, {
    method: "POST",
    headers: { Authorization: `Bearer ${student.accessToken}`, "Content-Type": "application/json" },
    body: JSON.stringify({ tiptapJSON: doc }),
  });
  assert.equal(res.status, 200);
  assert.match(res.headers.get("content-type"), /^text\/html/);
  const html = await res.text();
  assert.ok(html.startsWith("<h1>Newton&#39;s laws</h1>") || html.startsWith("<h1>Newton's laws</h1>"));
  assert.ok(html.includes('<span data-type="inline-math" data-latex="F = ma"></span>'));
  assert.ok(html.includes("<ul><li><p>Inertia</p></li>"));
  const bad = await fetch(`${s.url}/api/utils/convert-tiptap-json-to-html`, {
    method: "POST",
    headers: { Authorization: `Bearer ${student.accessToken}`, "Content-Type": "application/json" },
    body: JSON.stringify({ tiptapJSON: "nope" }),
  });
  assert.equal(bad.status, 400);

  assert.equal((await call("PATCH", "/self/orders/order-1/in-review", { token: student.accessToken })).status, 403);
  assert.equal((await call("PATCH", "/self/orders/order-1/in-review", { token: notetaker.accessToken })).status, 204);
  assert.equal((await call("PATCH", "/self/orders/nope/in-review", { token: notetaker.accessToken })).status, 404);
});

test("the renderer escapes text, refuses unsafe addresses and writes the schema's HTML forms", () => {
  const text = (t, marks) => ({ type: "text", text: t, ...(marks ? { marks } : {}) });
  const cases = [
    [
      { type: "paragraph", attrs: { textAlign: "center" }, content: [text("<b>&")] },
      '<p style="text-align: center">&lt;b&gt;&amp;</p>',
    ],
    [
      { type: "paragraph", content: [text("x", [{ type: "link", attrs: { href: "javascript:alert(1)" } }])] },
      'href=""',
    ],
    [{ type: "image", attrs: { src: "javascript:x", alt: 'a"b' } }, '<img alt="a&quot;b">'],
    [{ type: "orderedList", attrs: { start: 3 }, content: [] }, '<ol start="3"></ol>'],
    [{ type: "orderedList", attrs: { start: 1 }, content: [] }, "<ol></ol>"],
    [
      { type: "codeBlock", attrs: { language: "js" }, content: [text("a<b")] },
      '<pre><code class="language-js">a&lt;b</code></pre>',
    ],
    [
      { type: "paragraph", content: [text("h", [{ type: "highlight", attrs: { color: "#ff0" } }])] },
      '<mark data-color="#ff0" style="background-color: #ff0; color: inherit">h</mark>',
    ],
    [
      {
        type: "paragraph",
        content: [text("s", [{ type: "textStyle", attrs: { color: "red;x:url(y)", fontSize: "12pt" } }])],
      },
      '<span style="font-size: 12pt">s</span>',
    ],
    [{ type: "unknownNode", content: [text("kept")] }, "kept"],
  ];
  for (const [node, expected] of cases) assert.ok(render(node).includes(expected), `${render(node)} has ${expected}`);
});

test("presigned downloads answer a chosen failure with an empty reason phrase, or hold their head back", async (t) => {
  const { s } = await withStandin();
  t.after(() => s.close());
  const raw = (path) =>
    new Promise((resolve, reject) => {
      request(`${s.url}${path}`, (res) => {
        res.resume();
        res.on("end", () => resolve({ status: res.statusCode, reason: res.statusMessage }));
      })
        .on("error", reject)
        .end();
    });
  assert.deepEqual(await raw("/api/__presigned/a.pdf?status=403&reason="), { status: 403, reason: "" });
  assert.deepEqual(await raw("/api/__presigned/a.pdf?status=404"), { status: 404, reason: "Not Found" });
  const started = Date.now();
  const slow = await fetch(`${s.url}/api/__presigned/slides.pdf?headDelayMs=300`);
  assert.ok(Date.now() - started >= 250);
  assert.equal(await slow.text(), "File slides.pdf\n");
});
