import { test } from "node:test";
import assert from "node:assert/strict";
import { withStandin } from "./helpers.js";
import { DEMO_USERS } from "../src/state.js";

test("sign-in answers tokens and the user record in the envelope", async (t) => {
  const { s, login } = await withStandin();
  t.after(() => s.close());
  const data = await login("instructor");
  assert.equal(data.tokenType, "bearer");
  assert.match(data.accessToken, /^[\w-]{8,}\.[\w-]{8,}\.[\w-]{8,}$/);
  assert.ok(Date.parse(data.accessTokenExpiresAt) > Date.now());
  assert.ok(Date.parse(data.refreshTokenExpiresAt) > Date.parse(data.accessTokenExpiresAt));
  assert.equal(data.self.email, DEMO_USERS.instructor.email);
  assert.equal(data.self.meta.vantrelAdmin.user_type, "instructor");
  assert.equal(data.self.name.fullName, "Robin Teacher");
});

test("bearer tokens are enforced: missing, malformed, forged, expired and revoked give 401", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const good = await login();
  const expired = s.tokensFor(good.self.id, { accessTtlMs: -1000 });
  const forged = good.accessToken.slice(0, -4) + "AAAA";
  const cases = [
    ["no header", {}, "MISSING_TOKEN"],
    ["not bearer", { headers: { Authorization: "Basic abc" } }, "MALFORMED_TOKEN"],
    ["forged", { token: forged }, "INVALID_TOKEN"],
    ["expired", { token: expired.accessToken }, "TOKEN_EXPIRED"],
    ["refresh token as bearer", { token: good.refreshToken }, "INVALID_TOKEN"],
  ];
  for (const [name, opts, code] of cases) {
    const r = await call("GET", "/self/sessions", opts);
    assert.equal(r.status, 401, name);
    assert.equal(r.body.status, "error", name);
    assert.equal(r.body.code, code, name);
  }
  assert.equal((await call("GET", "/self/sessions", { token: good.accessToken })).status, 200);

  const revoke = await call("PUT", `/users/${encodeURIComponent(good.self.id)}/revoke-auth-tokens`, {
    token: good.accessToken,
    body: { refreshToken: good.refreshToken },
  });
  assert.equal(revoke.status, 200);
  assert.equal((await call("GET", "/self/sessions", { token: good.accessToken })).body.code, "TOKEN_REVOKED");
  assert.equal((await call("POST", "/auth/refresh", { body: { refreshToken: good.refreshToken } })).status, 401);
});

test("refresh rotates: the new pair works, the used refresh token does not", async (t) => {
  const { s, call, login } = await withStandin();
  t.after(() => s.close());
  const first = await login();
  const r = await call("POST", "/auth/refresh", { body: { refreshToken: first.refreshToken } });
  assert.equal(r.status, 200);
  assert.deepEqual(Object.keys(r.body.data).sort(), [
    "accessToken",
    "accessTokenExpiresAt",
    "refreshToken",
    "refreshTokenExpiresAt",
  ]);
  assert.equal((await call("GET", "/self", { token: r.body.data.accessToken })).status, 200);
  const again = await call("POST", "/auth/refresh", { body: { refreshToken: first.refreshToken } });
  assert.equal(again.status, 401);
  assert.equal(again.body.code, "INVALID_REFRESH_TOKEN");
});

test("wrong password, unknown user and malformed bodies are refused with clear errors", async (t) => {
  const { s, call } = await withStandin();
  t.after(() => s.close());
  const cases = [
    [{ email: DEMO_USERS.student.email, password: "nope" }, 401, "INVALID_CREDENTIALS"],
    [{ email: "nobody@example.test", password: "x" }, 401, "INVALID_CREDENTIALS"],
    [{ email: 5, password: "x" }, 400, "VALIDATION"],
    [[1, 2], 400, "VALIDATION"],
    ["{not json", 400, "BAD_JSON"],
  ];
  for (const [body, status, code] of cases) {
    const r = await call("POST", "/auth/login", { body });
    assert.equal(r.status, status, JSON.stringify(body));
    assert.equal(r.body.code, code);
  }
});

test("magic links sign in once; sign-up stores a new account", async (t) => {
  const { s, call } = await withStandin();
  t.after(() => s.close());
  assert.equal(
    (await call("POST", "/auth/generate-magic-link", { body: { email: DEMO_USERS.notetaker.email } })).status,
    200,
  );
  assert.equal(
    (await call("POST", "/auth/generate-magic-link", { body: { email: "ghost@example.test" } })).status,
    200,
  );
  const sent = s.state.sentEmails.filter((e) => e.kind === "magic-link");
  assert.equal(sent.length, 1);
  const first = await call("POST", "/auth/login-with-magic-link", { body: { magic_link_key: sent[0].key } });
  assert.equal(first.status, 200);
  assert.equal(first.body.data.self.role, "Note Taker");
  assert.equal(
    (await call("POST", "/auth/login-with-magic-link", { body: { magic_link_key: sent[0].key } })).status,
    401,
  );

  const form = {
    firstName: "Kim",
    lastName: "New",
    name: "Kim New",
    email: "kim@example.test",
    password: "Str0ng!pass",
    location: "GB",
  };
  const up = await call("POST", "/users", { body: form });
  assert.equal(up.status, 201);
  assert.equal(up.body.data.email, "kim@example.test");
  assert.equal(up.body.data.location, "GB");
  assert.ok(up.body.data.auth.accessToken);
  assert.equal((await call("POST", "/users", { body: form })).status, 409);
});
