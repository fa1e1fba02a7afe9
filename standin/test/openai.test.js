import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";
import { REWRITE_STYLES } from "../src/routes/openai.js";

async function streamed(s, token, path, text) {
  const res = await fetch(`${s.url}/api${path}?stream=true`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify({ text }),
  });
  const reader = res.body.getReader();
  const chunks = [];
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(Buffer.from(value));
    }
  } catch (err) {
    return { res, chunks, error: err };
  }
  return { res, chunks, error: null };
}

test("every operation answers its field whole, and plain text when streamed", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login("student");
  const cases = [
    ["simplify", "simplified_text"],
    ["proofread", "corrected_text"],
    ...REWRITE_STYLES.map((style) => [style, "rewritten_text"]),
  ];
  for (const [op, field] of cases) {
    const whole = await call("POST", `/self/openai/${op}`, { token, body: { text: "forces act on teh bodies" } });
    assert.equal(whole.status, 200, op);
    assert.equal(whole.body.status, "success");
    assert.deepEqual(Object.keys(whole.body.data), [field]);
    const { res, chunks } = await streamed(s, token, `/self/openai/${op}`, "forces act on teh bodies");
    assert.match(res.headers.get("content-type"), /^text\/plain/);
    assert.equal(Buffer.concat(chunks).toString("utf8"), whole.body.data[field], op);
  }
  const define = await call("POST", "/self/openai/define", { token, body: { text: "velocity" } });
  assert.equal(define.body.data.input, "velocity");
  assert.equal(typeof define.body.data.definitions["1"], "string");

  assert.equal((await call("POST", "/self/openai/simplify", { body: { text: "x" } })).status, 401);
  assert.equal((await call("POST", "/self/openai/simplify", { token, body: { text: 5 } })).status, 400);
  assert.equal((await call("POST", "/self/openai/angry", { token, body: { text: "x" } })).status, 404);
  assert.equal((await call("POST", "/self/openai/define", { token, body: { text: "x".repeat(100_000) } })).status, 413);
});

test("a scripted stream sends its chunks and bytes as given, and can cut the connection", async (t) => {
  const { s, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login("student");
  const e = [...Buffer.from("é")];
  s.control.addRule({
    path: "/self/openai/simplify",
    script: { chunks: [{ text: "caf" }, { bytes: [e[0]], delayMs: 20 }, { bytes: [e[1]], delayMs: 20 }] },
  });
  const one = await streamed(s, token, "/self/openai/simplify", "x");
  assert.equal(one.chunks.length >= 2, true);
  assert.equal(Buffer.concat(one.chunks).toString("utf8"), "café");

  s.control.addRule({
    path: "/self/openai/shorter",
    script: { chunks: [{ text: "a " }, { text: "b ", delayMs: 20 }, { text: "c" }], cutAfter: 2 },
  });
  const cut = await streamed(s, token, "/self/openai/shorter", "x");
  assert.ok(cut.error, "the body ends with an error");
  assert.equal(Buffer.concat(cut.chunks).toString("utf8"), "a b ");
  const [entry] = s.control.requests({ path: "/self/openai/shorter" });
  assert.equal(entry.streamEnd, "cut");
  assert.equal(entry.body.text, "x");
});

test("a client that goes away mid-stream is logged as aborted", async (t) => {
  const { s, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login("student");
  s.control.addRule({ path: "/self/openai/longer", script: { chunks: [{ text: "a" }, { text: "b", delayMs: 5000 }] } });
  const controller = new AbortController();
  const res = await fetch(`${s.url}/api/self/openai/longer?stream=true`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify({ text: "x" }),
    signal: controller.signal,
  });
  const reader = res.body.getReader();
  await reader.read();
  controller.abort();
  const deadline = Date.now() + 3000;
  while (!s.control.requests({ path: "/self/openai/longer" })[0]?.streamEnd && Date.now() < deadline)
    await new Promise((r) => setTimeout(r, 10));
  assert.equal(s.control.requests({ path: "/self/openai/longer" })[0].streamEnd, "aborted");
});

test("the first demo lecture's upload carries its quiz as JSON text", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login("student");
  const list = (await call("GET", "/self/sessions", { token })).body.data;
  const withQuiz = list.flatMap((x) => x.uploads ?? []).find((u) => typeof u.quiz === "string");
  assert.ok(withQuiz, "one upload has a quiz");
  const items = JSON.parse(withQuiz.quiz);
  assert.equal(items.filter((i) => typeof i.answer !== "string").length, 1);
});
