import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";

test("the request log records method, path, query, body and the bearer", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken } = await login();
  await call("GET", "/self/sessions/list?perPage=5&currentPage=1&search=a+b", { token: accessToken });
  const log = s.control.requests();
  assert.deepEqual(
    log.map((e) => [e.method, e.path, e.status]),
    [
      ["POST", "/auth/login", 200],
      ["GET", "/self/sessions/list", 200],
    ],
  );
  assert.equal(log[1].search, "?perPage=5&currentPage=1&search=a+b");
  assert.deepEqual(log[1].query, { perPage: "5", currentPage: "1", search: "a b" });
  assert.equal(log[1].auth, "bearer");
  assert.equal(log[1].token, accessToken);
  assert.equal(log[0].auth, "none");

  const overHttp = await fetch(`${s.url}/__standin/requests?path=/self/*`).then((r) => r.json());
  assert.equal(overHttp.data.length, 1);
});

test("rules fail, delay, drop and hold answers; gates release them in the test's order", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const { accessToken: token } = await login();

  s.control.addRule({ method: "GET", path: "/self/sessions", status: 503 });
  const failed = await call("GET", "/self/sessions", { token });
  assert.equal(failed.status, 503);
  assert.equal(failed.body.code, "INJECTED");
  assert.equal((await call("GET", "/self/sessions", { token })).status, 200, "a rule is used once by default");

  s.control.addRule({ path: "/self/sessions", drop: true });
  await assert.rejects(call("GET", "/self/sessions", { token }));

  // Two requests; the first is held until the second has been answered.
  s.control.addRule({ path: "/self/sessions/list", query: { search: "first" }, hold: "g1" });
  const order = [];
  const a = call("GET", "/self/sessions/list?search=first", { token }).then(() => order.push("first"));
  const b = call("GET", "/self/sessions/list?search=second", { token }).then(() => order.push("second"));
  await b;
  assert.equal(s.control.heldCount("g1"), 1);
  s.control.release("g1");
  await a;
  assert.deepEqual(order, ["second", "first"]);

  const id = s.control.addRule({ path: "/self", status: 500, times: Infinity });
  assert.equal((await call("GET", "/self", { token })).status, 500);
  assert.equal((await call("GET", "/self", { token })).status, 500);
  s.control.removeRule(id);
  assert.equal((await call("GET", "/self", { token })).status, 200);
});

test("rules can be set over HTTP and reset clears state", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const post = (path, body) =>
    fetch(`${s.url}${path}`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
  await post("/__standin/rules", { path: "/auth/login", status: 429, times: "always" });
  assert.equal((await call("POST", "/auth/login", { body: { email: "x@y.z", password: "p" } })).status, 429);
  await post("/__standin/reset", {});
  assert.equal(s.control.requests().length, 0);
  const { accessToken } = await login();
  assert.ok(accessToken);
});

test("expire ends a user's sign-in sessions: access and refresh refused, other users untouched", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const student = await login("student");
  const teacher = await login("instructor");
  const expire = (email) =>
    fetch(`${s.url}/__standin/expire`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email }),
    });
  const r = await expire("STUDENT@demo.corvane.test");
  assert.equal(r.status, 200);
  assert.deepEqual((await r.json()).data, { expired: 1 });
  const self = await call("GET", "/self", { token: student.accessToken });
  assert.deepEqual([self.status, self.body.code], [401, "TOKEN_EXPIRED"]);
  const refresh = await call("POST", "/auth/refresh", { body: { refreshToken: student.refreshToken } });
  assert.deepEqual([refresh.status, refresh.body.code], [401, "INVALID_REFRESH_TOKEN"]);
  assert.equal((await call("GET", "/self", { token: teacher.accessToken })).status, 200);
  assert.equal((await expire("nobody@example.test")).status, 404);
  assert.ok((await login("student")).accessToken, "a new sign-in works");
});
