// Signed, expiring tokens in the three-part form the client expects of a
// bearer token. The secret is made fresh for every start of the stand-in, so
// tokens never outlive the process that issued them.
import { createHmac, randomBytes, timingSafeEqual } from "node:crypto";

const b64url = (buf) => Buffer.from(buf).toString("base64url");

export function createTokenIssuer({ now = () => Date.now(), secret = randomBytes(32) } = {}) {
  const sign = (text) => createHmac("sha256", secret).update(text).digest("base64url");

  function issue(claims, ttlMs) {
    const iat = now();
    const payload = { ...claims, iat, exp: iat + ttlMs, jti: randomBytes(9).toString("base64url") };
    const head = b64url(JSON.stringify({ alg: "HS256", typ: "JWT" }));
    const body = b64url(JSON.stringify(payload));
    return {
      token: `${head}.${body}.${sign(`${head}.${body}`)}`,
      expiresAt: new Date(payload.exp).toISOString(),
      payload,
    };
  }

  /** Answers the claims of a valid, unexpired token, or a reason it is refused. */
  function verify(token) {
    if (typeof token !== "string") return { ok: false, reason: "missing" };
    const parts = token.split(".");
    if (parts.length !== 3) return { ok: false, reason: "malformed" };
    const [head, body, sig] = parts;
    const want = Buffer.from(sign(`${head}.${body}`));
    const got = Buffer.from(sig);
    if (want.length !== got.length || !timingSafeEqual(want, got)) return { ok: false, reason: "signature" };
    let payload;
    try {
      payload = JSON.parse(Buffer.from(body, "base64url").toString("utf8"));
    } catch {
      return { ok: false, reason: "malformed" };
    }
    if (typeof payload.exp !== "number" || payload.exp <= now()) return { ok: false, reason: "expired", payload };
    return { ok: true, payload };
  }

  return { issue, verify };
}
