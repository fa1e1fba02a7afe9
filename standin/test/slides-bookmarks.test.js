import { test } from "node:test";
import assert from "node:assert/strict";
import { request } from "node:http";
import { withStandin } from "./helpers.js";
import { SLIDES_MAX_UPLOAD_BYTES } from "../src/routes/slides.js";

async function studentUpload(s, call, login) {
  const { accessToken: token } = await login();
  const list = await call("GET", "/self/sessions/list?perPage=1&currentPage=1", { token });
  const session = await call("GET", `/self/sessions/${list.body.data[0].id}`, { token });
  return { token, uploadId: session.body.data.uploads[0].id };
}

test("the bookmark batch makes blue bookmarks without words and refuses anything but whole non-negative times", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { token, uploadId } = await studentUpload(s, call, login);
  const made = await call("POST", `/self/uploads/${uploadId}/bookmarks/batch`, {
    token,
    body: { timestamps: [0, 1200, 1200] },
  });
  assert.equal(made.status, 200);
  assert.deepEqual(
    made.body.data.map((b) => [b.timestamp, b.color, b.wordIndex, b.uploadId]),
    [
      [0, "blue", null, uploadId],
      [1200, "blue", null, uploadId],
      [1200, "blue", null, uploadId],
    ],
  );
  const listed = await call("GET", `/self/uploads/${uploadId}/bookmarks`, { token });
  assert.equal(listed.body.data.length, 4);

  for (const body of [
    {},
    { timestamps: "1,2" },
    { timestamps: [1.5] },
    { timestamps: [-1] },
    { timestamps: [null] },
    { timestamps: ["5"] },
    { timestamps: new Array(1001).fill(1) },
    [1, 2],
  ]) {
    const r = await call("POST", `/self/uploads/${uploadId}/bookmarks/batch`, { token, body });
    assert.equal(r.status, 400, JSON.stringify(body).slice(0, 40));
  }
  assert.equal(
    (
      await call("POST", `/self/uploads/${uploadId}/bookmarks/batch`, {
        token,
        body: { timestamps: new Array(1000).fill(7) },
      })
    ).status,
    200,
  );
  assert.equal(
    (await call("POST", "/self/uploads/nope/bookmarks/batch", { token, body: { timestamps: [] } })).status,
    404,
  );
  assert.equal(
    (await call("POST", `/self/uploads/${uploadId}/bookmarks/batch`, { body: { timestamps: [] } })).status,
    401,
  );
});

async function convert(s, name, body, token, headers = {}) {
  return fetch(`${s.url}/api/self/slides/convert?fileName=${encodeURIComponent(name)}`, {
    method: "POST",
    headers: { "Content-Type": "application/octet-stream", Authorization: `Bearer ${token}`, ...headers },
    body,
  });
}

test("slide conversion answers a PDF for the six office endings and logs what it received", async (t) => {
  const { s, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login();
  const bytes = Buffer.from("PK\x03\x04 a tiny deck");
  const r = await convert(s, "Lecture 1.PPTX", bytes, token);
  assert.equal(r.status, 200);
  assert.equal(r.headers.get("content-type"), "application/pdf");
  const pdf = Buffer.from(await r.arrayBuffer());
  assert.equal(pdf.subarray(0, 5).toString(), "%PDF-");
  assert.match(pdf.toString("latin1"), /\/Count 3/);
  // The cross-reference table points at each object exactly.
  const text = pdf.toString("latin1");
  const xrefAt = Number(/startxref\n(\d+)/.exec(text)[1]);
  assert.equal(text.slice(xrefAt, xrefAt + 4), "xref");
  const offsets = [...text.slice(xrefAt).matchAll(/^(\d{10}) 00000 n $/gm)].map((m) => Number(m[1]));
  offsets.forEach((o, i) => assert.equal(text.slice(o, o + `${i + 1} 0 obj`.length), `${i + 1} 0 obj`));

  const [entry] = s.control.requests({ path: "/self/slides/convert" });
  assert.equal(entry.search, "?fileName=Lecture%201.PPTX");
  assert.equal(entry.body.byteLength, bytes.length);
  assert.equal(entry.body.contentType, "application/octet-stream");

  for (const name of ["deck.pdf", "notes.txt", "pptx", "deck.pptx.exe", ""]) {
    assert.equal((await convert(s, name, bytes, token)).status, 400, name);
  }
  for (const name of ["a.ppt", "a.odp", "a.docx", "a.doc", "a.ODT"]) {
    assert.equal((await convert(s, name, bytes, token)).status, 200, name);
  }
  assert.equal((await convert(s, "a.pptx", bytes, "not-a-token")).status, 401);
});

test("slide conversion refuses a body over 100 MiB and honours the test rules", async (t) => {
  const { s, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login();
  // Declares one byte over the limit and sends a little: the answer comes without waiting for the rest.
  const status = await new Promise((resolve, reject) => {
    const req = request(`${s.url}/api/self/slides/convert?fileName=big.pptx`, {
      method: "POST",
      headers: {
        "Content-Type": "application/octet-stream",
        "Content-Length": SLIDES_MAX_UPLOAD_BYTES + 1,
        Authorization: `Bearer ${token}`,
      },
    });
    req.on("response", (res) => {
      resolve(res.statusCode);
      req.destroy();
    });
    req.on("error", reject);
    req.write(Buffer.alloc(1024));
  });
  assert.equal(status, 413);
  assert.equal(s.control.requests({ path: "/self/slides/convert" })[0].status, 413);

  s.control.addRule({ method: "POST", path: "/self/slides/convert", status: 502 });
  assert.equal((await convert(s, "a.pptx", Buffer.from("x"), token)).status, 502);
  s.control.addRule({ method: "POST", path: "/self/slides/convert", drop: true });
  await assert.rejects(convert(s, "a.pptx", Buffer.from("x"), token));
});
