// The stand-in service: an HTTP server on the loopback that answers the
// service API from an in-memory state, with a control surface for tests.
import { createServer } from "node:http";
import { createControl } from "./control.js";
import { createHash } from "node:crypto";
import { createRouter, errorBody, HttpError, readJson, readRaw, unauthorized, forbidden } from "./http.js";
import { createState, userRecord } from "./state.js";
import { createTokenIssuer } from "./tokens.js";
import { routeModules } from "./routes/index.js";
import { registerControlRoutes } from "./routes/control.js";
import { createSpeech } from "./speech/index.js";
import { createCollab } from "./collab/server.js";

const CORS = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
  "Access-Control-Allow-Headers": "Authorization, Content-Type",
  "Access-Control-Max-Age": "600",
};

export const DEFAULT_TTLS = { accessTtlMs: 15 * 60_000, refreshTtlMs: 7 * 24 * 3_600_000 };

export const DEFAULT_BASE_PATH = "/api";

// Reached at the root, beside the base path: the test controls and what the
// presigned media addresses point at.
const ROOT_FAMILIES = new Set(["__standin", "__media", "__parts"]);

function decodeSegments(raw) {
  const decoded = [];
  for (const s of raw.split("/").filter((s) => s.length > 0)) {
    try {
      decoded.push(decodeURIComponent(s));
    } catch {
      return null;
    }
  }
  return decoded;
}

/** "/api", "api/", "/" or "" to the form "/api" (or "" for the root). */
export function normaliseBasePath(base) {
  const text = String(base ?? DEFAULT_BASE_PATH)
    .trim()
    .replace(/\/+$/, "");
  if (text === "") return "";
  const plain =
    /^\/?[A-Za-z0-9._~-]+(\/[A-Za-z0-9._~-]+)*$/.test(text) && !text.split("/").some((p) => p === "." || p === "..");
  if (!plain) throw new Error(`base path must be a plain path such as /api, not "${base}"`);
  return text.startsWith("/") ? text : `/${text}`;
}

/**
 * The route a request path names: the service API only under the base path,
 * the controls and media only at the root. Anything else names no route, so a
 * client built with a wrong base path fails here as it would against the service.
 */
function splitPath(pathname, basePath) {
  const underBase = basePath === "" || pathname === basePath || pathname.startsWith(`${basePath}/`);
  const raw = underBase ? pathname.slice(basePath.length) || "/" : pathname;
  const segments = decodeSegments(raw);
  if (!segments) return null;
  const rootFamily = ROOT_FAMILIES.has(segments[0]);
  const routable = basePath === "" ? true : underBase ? !rootFamily : rootFamily;
  return { raw, segments, routable, isControl: segments[0] === "__standin" && (basePath === "" || !underBase) };
}

const LOOPBACK_HOST = /^(127\.0\.0\.1|localhost|\[::1\])(:\d+)?$/i;

/**
 * The controls are for the test runner on this machine (node fetch: no Origin,
 * no Sec-Fetch-Site), never for a page in a browser, whatever its origin.
 */
function controlRefusal(req) {
  if (req.headers.origin !== undefined) return "Control routes do not answer browser pages";
  const site = req.headers["sec-fetch-site"];
  if (site !== undefined && site !== "none") return "Control routes do not answer browser pages";
  if (!LOOPBACK_HOST.test(req.headers.host ?? "")) return "Control routes answer only on the loopback";
  return null;
}

export function createStandin(options = {}) {
  const now = options.now ?? (() => Date.now());
  const control = createControl();
  const config = { ...DEFAULT_TTLS, demoPassword: options.demoPassword };
  const basePath = normaliseBasePath(options.basePath);
  let state = createState({ demoPassword: options.demoPassword, now });
  const tokens = createTokenIssuer({ now });
  // Sign-in sessions: sid -> {userId, refreshJti, revoked}
  const authSessions = new Map();

  const auth = {
    /** Issues a fresh pair for a user, starting or continuing a sign-in session. */
    issuePair(userId, sid = undefined, ttl = {}) {
      const id = sid ?? state.newId();
      const access = tokens.issue({ sub: userId, sid: id, typ: "access" }, ttl.accessTtlMs ?? config.accessTtlMs);
      const refresh = tokens.issue({ sub: userId, sid: id, typ: "refresh" }, ttl.refreshTtlMs ?? config.refreshTtlMs);
      authSessions.set(id, { userId, refreshJti: refresh.payload.jti, revoked: false });
      return {
        accessToken: access.token,
        accessTokenExpiresAt: access.expiresAt,
        refreshToken: refresh.token,
        refreshTokenExpiresAt: refresh.expiresAt,
      };
    },
    /** The payload of a refresh token that may be used now, or an error. */
    checkRefresh(token) {
      const v = tokens.verify(token);
      if (!v.ok || v.payload.typ !== "refresh")
        throw unauthorized("Invalid or expired refresh token", "INVALID_REFRESH_TOKEN");
      const s = authSessions.get(v.payload.sid);
      if (s?.expired) throw unauthorized("Invalid or expired refresh token", "INVALID_REFRESH_TOKEN");
      if (!s || s.revoked || s.refreshJti !== v.payload.jti)
        throw unauthorized("Refresh token was revoked or already used", "INVALID_REFRESH_TOKEN");
      return v.payload;
    },
    revoke(sid) {
      const s = authSessions.get(sid);
      if (s) s.revoked = true;
    },
    revokeAllOf(userId) {
      for (const s of authSessions.values()) if (s.userId === userId) s.revoked = true;
    },
    /** Every live sign-in session of the user ends as if it had run out; answers how many. */
    expireAllOf(userId) {
      let n = 0;
      for (const s of authSessions.values()) {
        if (s.userId !== userId || s.revoked || s.expired) continue;
        s.expired = true;
        n += 1;
      }
      return n;
    },
  };

  const router = createRouter();
  const ctxBase = {
    get state() {
      return state;
    },
    auth,
    config,
    control,
    tokens,
    userRecord,
  };
  for (const register of routeModules) register(router, ctxBase);
  const speech = createSpeech({ now, onError: options.onError });
  speech.registerRoutes(router);
  const collab = createCollab({ tokens, getState: () => state, now, onError: options.onError });
  collab.registerRoutes(router);
  registerControlRoutes(router, {
    ...ctxBase,
    resetState() {
      state = createState({ demoPassword: config.demoPassword, now });
      authSessions.clear();
      speech.reset();
    },
  });

  function bearerUser(req) {
    const header = req.headers.authorization;
    if (!header) throw unauthorized("Missing bearer token", "MISSING_TOKEN");
    const m = /^Bearer (.+)$/.exec(header);
    if (!m) throw unauthorized("Malformed Authorization header", "MALFORMED_TOKEN");
    const v = tokens.verify(m[1]);
    if (!v.ok)
      throw unauthorized(
        v.reason === "expired" ? "Access token expired" : "Invalid access token",
        v.reason === "expired" ? "TOKEN_EXPIRED" : "INVALID_TOKEN",
      );
    if (v.payload.typ !== "access") throw unauthorized("Invalid access token", "INVALID_TOKEN");
    const s = authSessions.get(v.payload.sid);
    if (s?.expired) throw unauthorized("Access token expired", "TOKEN_EXPIRED");
    if (!s || s.revoked) throw unauthorized("Session was revoked", "TOKEN_REVOKED");
    const user = state.users.get(v.payload.sub);
    if (!user) throw unauthorized("Unknown user", "INVALID_TOKEN");
    return { user, sid: v.payload.sid };
  }

  async function handle(req, res) {
    const url = new URL(req.url ?? "/", "http://standin.local");
    const method = (req.method ?? "GET").toUpperCase();
    const split = splitPath(url.pathname, basePath);
    const isControl = split?.isControl === true;
    if (isControl) {
      const refusal = method === "OPTIONS" ? "Control routes do not answer browser pages" : controlRefusal(req);
      if (refusal) {
        const text = JSON.stringify(errorBody(403, refusal, "CONTROL_REFUSED"));
        res
          .writeHead(403, {
            "Content-Type": "application/json; charset=utf-8",
            "Content-Length": Buffer.byteLength(text),
          })
          .end(text);
        return;
      }
    }
    if (method === "OPTIONS") {
      res.writeHead(204, CORS).end();
      return;
    }
    const authHeader = req.headers.authorization;
    const entry = isControl
      ? null
      : {
          method,
          path: split?.raw ?? url.pathname,
          search: url.search,
          query: Object.fromEntries(url.searchParams),
          auth: authHeader ? (authHeader.startsWith("Bearer ") ? "bearer" : "other") : "none",
          token: authHeader?.startsWith("Bearer ") ? authHeader.slice(7) : null,
          body: undefined,
          status: null,
          startedAt: now(),
        };
    if (entry) control.record(entry);

    let answer;
    let rule = null;
    try {
      if (!split) throw new HttpError(400, "Malformed path", "BAD_PATH");
      const found = split.routable
        ? router.match(method, split.segments)
        : { handler: null, pathMatched: false, options: {} };
      let body;
      if (found.options?.rawBody) {
        const bytes = await readRaw(req, found.options.rawBody).catch((err) => {
          throw err?.status === 413 && found.options.tooLarge ? found.options.tooLarge() : err;
        });
        body = bytes;
        // The log keeps what a test checks of a raw body, not the bytes.
        if (entry) {
          entry.body = {
            byteLength: bytes.length,
            contentType: req.headers["content-type"] ?? null,
            sha256: createHash("sha256").update(bytes).digest("hex"),
          };
        }
      } else {
        body = await readJson(req);
        if (entry) entry.body = body;
      }
      // A request outside the base path meets no rule: it must fail as it would against the service.
      rule = entry && split.routable ? control.take(method, entry.path, url.searchParams) : null;
      if (rule?.status) {
        answer =
          rule.rawBody !== undefined
            ? { status: rule.status, raw: String(rule.rawBody) }
            : {
                status: rule.status,
                body: rule.body === undefined ? errorBody(rule.status, "Injected failure", "INJECTED") : rule.body,
              };
      } else {
        if (!found.handler) {
          throw new HttpError(
            found.pathMatched ? 405 : 404,
            found.pathMatched ? "Method not allowed" : "No such endpoint",
            "NO_ROUTE",
          );
        }
        const ctx = {
          ...ctxBase,
          state,
          req,
          method,
          params: found.params,
          query: url.searchParams,
          body,
          now,
          rule,
          user: () => bearerUser(req).user,
          authContext: () => bearerUser(req),
          requireRole(pred, message) {
            const user = bearerUser(req).user;
            if (!pred(user)) throw forbidden(message);
            return user;
          },
        };
        answer = await found.handler(ctx);
      }
    } catch (err) {
      if (err instanceof HttpError)
        answer = { status: err.status, body: errorBody(err.status, err.message, err.code, err.extra) };
      else {
        answer = { status: 500, body: errorBody(500, "Internal error of the stand-in", "INTERNAL") };
        options.onError?.(err);
      }
    }

    if (rule?.delayMs) await new Promise((r) => setTimeout(r, rule.delayMs));
    if (rule?.hold) await control.waitGate(rule.hold);
    if (entry) {
      entry.status = rule?.drop ? "dropped" : answer.status;
      entry.endedAt = now();
      entry.rule = rule?.id;
    }
    if (rule?.drop) {
      res.destroy();
      return;
    }
    // No CORS for the controls: no page may read or drive them.
    const headers = isControl ? {} : { ...CORS };
    // A handler may set the reason phrase, an empty one included.
    const writeHead = (h) =>
      typeof answer.reason === "string"
        ? res.writeHead(answer.status, answer.reason, h)
        : res.writeHead(answer.status, h);
    if (answer.binary !== undefined) {
      Object.assign(headers, answer.headers ?? {});
      headers["Content-Type"] = answer.contentType ?? "application/octet-stream";
      headers["Content-Length"] = answer.binary.length;
      writeHead(headers).end(answer.binary);
    } else if (answer.stream !== undefined) {
      // A body written over time by the route (streamed text); it reports how the body ended.
      Object.assign(headers, answer.headers ?? {});
      headers["Content-Type"] = answer.contentType ?? "text/plain; charset=utf-8";
      writeHead(headers);
      const ending = await answer.stream(res);
      if (entry) entry.streamEnd = ending;
    } else if (answer.raw !== undefined) {
      headers["Content-Type"] = "text/plain; charset=utf-8";
      writeHead(headers).end(answer.raw);
    } else if (answer.body !== undefined) {
      const text = JSON.stringify(answer.body);
      headers["Content-Type"] = "application/json; charset=utf-8";
      headers["Content-Length"] = Buffer.byteLength(text);
      writeHead(headers).end(text);
    } else {
      writeHead(headers).end();
    }
  }

  const server = createServer((req, res) => {
    handle(req, res).catch((err) => {
      options.onError?.(err);
      if (!res.headersSent) res.writeHead(500).end();
    });
  });

  server.on("upgrade", (req, socket, head) => {
    if (!speech.handleUpgrade(req, socket, head) && !collab.handleUpgrade(req, socket, head)) socket.destroy();
  });

  return {
    server,
    control,
    speech,
    collab,
    config,
    basePath,
    auth,
    get state() {
      return state;
    },
    url: "",
    port: 0,
    async listen(port = options.port ?? 0, host = options.host ?? "127.0.0.1") {
      await new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, host, () => {
          server.off("error", reject);
          resolve();
        });
      });
      const addr = server.address();
      this.port = addr.port;
      this.url = `http://${host}:${addr.port}`;
      return this;
    },
    async close() {
      control.reset();
      await speech.close();
      await collab.close();
      server.closeAllConnections?.();
      await new Promise((resolve) => server.close(() => resolve()));
    },
    /** Tokens for a demo user without a sign-in request (tests of expiry). */
    tokensFor(userId, ttl) {
      return auth.issuePair(userId, undefined, ttl);
    },
    resetState() {
      state = createState({ demoPassword: config.demoPassword, now });
      authSessions.clear();
    },
  };
}

/** Starts a stand-in and answers it once it listens. */
export async function startStandin(options = {}) {
  const s = createStandin(options);
  await s.listen(options.port ?? 0, options.host ?? "127.0.0.1");
  return s;
}
