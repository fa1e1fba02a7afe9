import { test } from "node:test";
import assert from "node:assert/strict";
import { request } from "node:http";
import { startStandin } from "../src/index.js";
import { normaliseBasePath } from "../src/server.js";

/** A raw request, so a test can send the headers a browser would (Origin, Host, Sec-Fetch-Site). */
function raw(s, method, path, headers = {}, body = undefined) {
  return new Promise((resolve, reject) => {
    const req = request(
      {
        host: "127.0.0.1",
        port: s.port,
        method,
        path,
        headers: { ...(body ? { "Content-Type": "application/json" } : {}), ...headers },
      },
      (res) => {
        const chunks = [];
        res.on("data", (c) => chunks.push(c));
        res.on("end", () => {
          const text = Buffer.concat(chunks).toString("utf8");
          resolve({
            status: res.statusCode,
            headers: res.headers,
            body: text && res.headers["content-type"]?.includes("json") ? JSON.parse(text) : text,
          });
        });
      },
    );
    req.on("error", reject);
    req.end(body === undefined ? undefined : JSON.stringify(body));
  });
}

test("the API answers only under the base path; controls and media only at the root", async (t) => {
  const s = await startStandin();
  t.after(() => s.close());
  const upload = [...s.state.sessions.values()].flatMap((x) => x.uploads)[0];
  const media = `/__media/${upload.id}?expires=${Date.now() + 60_000}`;
  const cases = [
    ["GET", "/api/self", 401, "MISSING_TOKEN"],
    ["GET", "/api/", 404, "NO_ROUTE"],
    ["GET", "/self", 404, "NO_ROUTE"],
    ["POST", "/auth/login", 404, "NO_ROUTE"],
    ["GET", "/apiself", 404, "NO_ROUTE"],
    ["GET", "/api/__standin/requests", 404, "NO_ROUTE"],
    ["GET", `/api${media}`, 404, "NO_ROUTE"],
    ["GET", "/__standin/requests", 200, undefined],
    ["GET", media, 200, undefined],
  ];
  for (const [method, path, status, code] of cases) {
    const r = await raw(s, method, path);
    assert.equal(r.status, status, `${method} ${path}`);
    if (code) assert.equal(r.body.code, code, `${method} ${path}`);
  }
});

test("a rule for a path meets only requests under the base path", async (t) => {
  const s = await startStandin();
  t.after(() => s.close());
  s.control.addRule({ path: "/self", status: 200, body: { status: "success", data: {} }, times: null });
  assert.equal((await raw(s, "GET", "/self")).status, 404);
  assert.equal((await raw(s, "GET", "/api/self")).status, 200);
  assert.deepEqual(
    s.control.requests().map((e) => [e.path, e.status]),
    [
      ["/self", 404],
      ["/self", 200],
    ],
  );
});

test("another base path moves the API and leaves nothing at /api", async (t) => {
  const s = await startStandin({ basePath: "service/v2/" });
  t.after(() => s.close());
  assert.equal(s.basePath, "/service/v2");
  assert.equal((await raw(s, "GET", "/service/v2/self")).status, 401);
  assert.equal((await raw(s, "GET", "/api/self")).status, 404);
  assert.equal((await raw(s, "GET", "/__standin/requests")).status, 200);
  assert.equal(normaliseBasePath("/"), "");
  for (const bad of ["/a b", "/../x", "http://x/api", "/a?b"])
    assert.throws(() => normaliseBasePath(bad), /base path/, bad);
});

test("the controls refuse browser pages and other hosts, without CORS; the test runner and the API are unchanged", async (t) => {
  const s = await startStandin();
  t.after(() => s.close());
  const reset = { path: "/auth/login", status: 429, times: "always" };
  const refused = [
    ["a page's fetch", "POST", { Origin: "http://evil.example" }],
    ["a same-origin page", "POST", { Origin: `http://127.0.0.1:${s.port}`, "Sec-Fetch-Site": "same-origin" }],
    ["a no-cors image or form", "POST", { "Sec-Fetch-Site": "cross-site", "Sec-Fetch-Mode": "no-cors" }],
    ["a rebound host name", "POST", { Host: `evil.example:${s.port}` }],
    ["a preflight", "OPTIONS", { Origin: "http://evil.example", "Access-Control-Request-Method": "POST" }],
  ];
  for (const [what, method, headers] of refused) {
    const r = await raw(s, method, "/__standin/rules", headers, method === "POST" ? reset : undefined);
    assert.equal(r.status, 403, what);
    assert.equal(r.headers["access-control-allow-origin"], undefined, what);
  }
  assert.equal(
    (await raw(s, "POST", "/api/auth/login", {}, { email: "x@y.z", password: "p" })).status,
    401,
    "no rule was added",
  );

  // The loopback runner: node's fetch sends no Origin and no Sec-Fetch-Site.
  const ok = await fetch(`${s.url}/__standin/rules`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(reset),
  });
  assert.equal(ok.status, 200);
  assert.equal(ok.headers.get("access-control-allow-origin"), null);
  assert.equal(
    (await raw(s, "GET", "/__standin/requests", { "Sec-Fetch-Site": "none" })).status,
    200,
    "typed into the address bar",
  );

  const api = await raw(s, "OPTIONS", "/api/self", {
    Origin: "http://localhost:5173",
    "Access-Control-Request-Method": "GET",
  });
  assert.equal(api.status, 204);
  assert.equal(api.headers["access-control-allow-origin"], "*");
});
