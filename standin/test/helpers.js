import { startStandin } from "../src/index.js";
import { DEMO_PASSWORD_DEFAULT, DEMO_USERS } from "../src/state.js";

export async function withStandin(options = {}) {
  const s = await startStandin(options);
  const call = async (method, path, { body, token, headers = {} } = {}) => {
    const res = await fetch(`${s.url}/api${path}`, {
      method,
      headers: {
        ...(body !== undefined ? { "Content-Type": "application/json" } : {}),
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
        ...headers,
      },
      body: body === undefined ? undefined : typeof body === "string" ? body : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, headers: res.headers, body: text ? JSON.parse(text) : undefined };
  };
  const login = async (who = "student") => {
    const r = await call("POST", "/auth/login", {
      body: { email: DEMO_USERS[who].email, password: DEMO_PASSWORD_DEFAULT },
    });
    if (r.status !== 200) throw new Error(`login failed: ${r.status}`);
    return r.body.data;
  };
  return { s, call, login };
}
