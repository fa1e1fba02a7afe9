// The speech stand-in: live-captioning tokens, the realtime speech-to-text
// socket on the stand-in's own port, and its test controls.
import { randomBytes, randomUUID } from "node:crypto";
import { WebSocketServer } from "ws";
import { badRequest, fields, notFound, ok } from "../http.js";
import { ERROR_TYPES, REALTIME_PATH, checkQuery } from "./protocol.js";
import { createSession } from "./session.js";

const TOKEN_TTL_MS = 15 * 60_000;
const DEFAULTS = { sessionStartedDelayMs: 0, tokenTtlMs: TOKEN_TTL_MS, speechRms: 300, partialIntervalMs: 300 };
const CLOSE_CODE = /^(1000|1001|100[2-3]|100[7-9]|101[0-4]|[34]\d{3})$/;

export function createSpeech({ now = () => Date.now(), onError } = {}) {
  const settings = { ...DEFAULTS };
  const tokens = new Map(); // token -> {userId, expiresAt, usedAt}
  const sessions = new Map(); // id -> session
  const queuedTexts = [];
  const wss = new WebSocketServer({ noServer: true, maxPayload: 1 << 20 });

  function issueToken(userId) {
    const token = `sutkn_${randomBytes(24).toString("base64url")}`;
    tokens.set(token, { userId, expiresAt: now() + settings.tokenTtlMs, usedAt: null });
    return token;
  }

  function consumeToken(token) {
    const t = tokens.get(token);
    if (!t) return "Invalid token";
    if (t.usedAt !== null) return "Token already used";
    if (t.expiresAt <= now()) return "Token expired";
    t.usedAt = now();
    return null;
  }

  function accept(ws, req) {
    const url = new URL(req.url ?? "/", "ws://standin.local");
    const check = checkQuery(url.search);
    const id = randomUUID();
    const session = createSession({
      ws,
      id,
      check,
      settings,
      now,
      onError,
      takeQueuedText: () => queuedTexts.shift(),
    });
    sessions.set(id, session);
    const authProblem = check.token ? consumeToken(check.token) : "Missing token";
    if (authProblem) {
      session.record.violations.push(authProblem);
      session.send({ message_type: "auth_error", error: authProblem });
      session.closeFromServer(1008, "Authentication failed");
      return;
    }
    if (check.problem) {
      session.record.violations.push(check.problem);
      session.send({ message_type: "error", error: `Invalid query: ${check.problem}` });
      session.closeFromServer(1008, "Invalid query");
      return;
    }
    const start = () => session.startSession();
    if (settings.sessionStartedDelayMs > 0) setTimeout(start, settings.sessionStartedDelayMs);
    else start();
  }

  function targets(id) {
    if (id !== undefined) {
      const s = sessions.get(id);
      if (!s) throw notFound("Speech session");
      return [s];
    }
    return [...sessions.values()].filter((s) => s.open);
  }

  function registerRoutes(router) {
    router.get("/self/tokens/live-captioning", (ctx) => ok({ token: issueToken(ctx.user().id) }));

    router.get("/__standin/speech/sessions", () => ok([...sessions.values()].map((s) => s.record)));
    router.delete("/__standin/speech/sessions", () => {
      for (const s of sessions.values()) if (s.open) s.drop();
      sessions.clear();
      queuedTexts.length = 0;
      return ok({ cleared: true });
    });
    router.put("/__standin/speech/config", (ctx) => {
      const f = fields(ctx.body);
      for (const key of Object.keys(DEFAULTS)) {
        const v = f.number(key, { optional: true, integer: key !== "speechRms" });
        if (v !== undefined) {
          if (v < (key === "partialIntervalMs" ? 50 : 0) || v > 3_600_000) throw badRequest(`${key} out of range`);
          settings[key] = v;
        }
      }
      return ok({ ...settings });
    });
    // Texts for the next commits, in order; audio still decides when they come.
    router.post("/__standin/speech/commits", (ctx) => {
      const texts = ctx.body?.texts;
      if (!Array.isArray(texts) || !texts.every((t) => typeof t === "string" && t.trim() && t.length <= 10_000)) {
        throw badRequest("texts must be a list of non-empty texts");
      }
      queuedTexts.push(...texts);
      return ok({ queued: queuedTexts.length });
    });
    router.post("/__standin/speech/inject", (ctx) => {
      const body = ctx.body ?? {};
      const sessionId = typeof body.session === "string" ? body.session : undefined;
      const kind = body.kind;
      let apply;
      if (ERROR_TYPES.includes(kind)) {
        const error = typeof body.error === "string" ? body.error : `Injected ${kind}`;
        apply = (s) => s.send({ message_type: kind, error });
      } else if (kind === "invalid_json") {
        apply = (s) => s.send({ raw: '{"message_type": "partial_transcript", ' });
      } else if (kind === "close") {
        const code = Number(body.code ?? 1000);
        const reason = typeof body.reason === "string" ? body.reason : "";
        if (!CLOSE_CODE.test(String(code))) throw badRequest("code must be a close code a peer may send");
        if (Buffer.byteLength(reason) > 123) throw badRequest("reason too long");
        apply = (s) => s.closeFromServer(code, reason);
      } else if (kind === "drop") {
        apply = (s) => s.drop();
      } else {
        throw badRequest(`kind must be one of ${[...ERROR_TYPES, "invalid_json", "close", "drop"].join(", ")}`);
      }
      const list = targets(sessionId);
      for (const s of list) apply(s);
      return ok({ sessions: list.map((s) => s.record.id) });
    });
  }

  return {
    settings,
    sessions,
    issueToken,
    registerRoutes,
    /** Takes the upgrade when it is for the realtime path; answers whether it did. */
    handleUpgrade(req, socket, head) {
      const path = new URL(req.url ?? "/", "ws://standin.local").pathname;
      if (path !== REALTIME_PATH) return false;
      wss.handleUpgrade(req, socket, head, (ws) => accept(ws, req));
      return true;
    },
    reset() {
      for (const s of sessions.values()) if (s.open) s.drop();
      sessions.clear();
      tokens.clear();
      queuedTexts.length = 0;
      Object.assign(settings, DEFAULTS);
    },
    async close() {
      for (const s of sessions.values()) if (s.open) s.drop();
      await new Promise((resolve) => wss.close(() => resolve()));
    },
  };
}
