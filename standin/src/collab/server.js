// The collaboration server of the stand-in: the Hocuspocus server core on the
// stand-in's own HTTP server, upgrade path "/collaboration". Documents live in
// memory for the life of the process.
import { Hocuspocus } from "@hocuspocus/server";
import { WebSocketServer } from "ws";
import * as Y from "yjs";
import { badRequest, ok } from "../http.js";
import { registerCaptionRooms } from "./captionRoom.js";
import { dumpDocument, writeDocumentJson } from "./xml.js";

export const COLLAB_PATH = "/collaboration";
const MAX_DOCUMENT_NAME = 200;

function denied(reason) {
  const err = new Error(reason);
  err.reason = reason;
  return err;
}

export function createCollab({ tokens, getState, now = () => Date.now(), onError } = {}) {
  const store = new Map(); // name -> encoded state
  const sockets = new Map(); // name -> Set<ws>
  const allSockets = new Set();
  const authLog = [];
  let delayMs = 0;
  let refusing = false;

  const hocuspocus = new Hocuspocus({
    quiet: true,
    async onAuthenticate({ token, documentName, connectionConfig }) {
      const entry = { documentName, at: new Date(now()).toISOString(), ok: false, reason: null, scope: null };
      authLog.push(entry);
      const v = tokens.verify(token);
      let reason = null;
      if (typeof documentName !== "string" || documentName === "" || documentName.length > MAX_DOCUMENT_NAME)
        reason = "invalid-document-name";
      // A guest link carries no account: the caption document of a scheduled live session admits it.
      else if (!token && getState().tasks?.some((t) => t.task.id === documentName)) {
        connectionConfig.readOnly = false;
        entry.ok = true;
        entry.scope = "guest";
        return { userId: null };
      } else if (!v.ok) reason = v.reason === "expired" ? "token-expired" : "invalid-token";
      else if (v.payload.typ !== "access" || !getState().users.get(v.payload.sub)) reason = "invalid-token";
      if (reason) {
        entry.reason = reason;
        throw denied(reason);
      }
      const readOnly = documentName.endsWith(".aiNotes");
      connectionConfig.readOnly = readOnly;
      entry.ok = true;
      entry.scope = readOnly ? "readonly" : "read-write";
      return { userId: v.payload.sub };
    },
    async onConnect({ documentName, context }) {
      const ws = context?.ws;
      if (!ws) return;
      if (!sockets.has(documentName)) sockets.set(documentName, new Set());
      sockets.get(documentName).add(ws);
      ws.once("close", () => sockets.get(documentName)?.delete(ws));
    },
    async onLoadDocument({ document, documentName }) {
      const saved = store.get(documentName);
      if (saved) Y.applyUpdate(document, saved);
      return document;
    },
    async onChange({ document, documentName }) {
      store.set(documentName, Y.encodeStateAsUpdate(document));
    },
    async onStoreDocument({ document, documentName }) {
      store.set(documentName, Y.encodeStateAsUpdate(document));
    },
  });

  const wss = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 * 1024 });

  function handleUpgrade(req, socket, head) {
    const path = new URL(req.url ?? "/", "http://standin.local").pathname;
    if (path !== COLLAB_PATH) return false;
    if (refusing) {
      socket.end("HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      return true;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      allSockets.add(ws);
      ws.once("close", () => allSockets.delete(ws));
      const send = ws.send.bind(ws);
      // Every answer waits the same time, so their order is kept.
      ws.send = (data, ...rest) => {
        if (delayMs <= 0) return send(data, ...rest);
        setTimeout(() => ws.readyState === ws.OPEN && send(data, ...rest), delayMs);
      };
      try {
        hocuspocus.handleConnection(ws, req, { ws });
      } catch (err) {
        onError?.(err);
        ws.terminate();
      }
    });
    return true;
  }

  function documentFor(name) {
    const live = hocuspocus.documents.get(name);
    if (live) return live;
    const doc = new Y.Doc();
    const saved = store.get(name);
    if (saved) Y.applyUpdate(doc, saved);
    return doc;
  }

  function registerRoutes(router) {
    const captionRooms = registerCaptionRooms(router, { hocuspocus });
    router.get("/__standin/collab/documents/:name", (ctx) =>
      ok({ name: ctx.params.name, ...dumpDocument(documentFor(ctx.params.name)) }),
    );
    router.put("/__standin/collab/documents/:name", async (ctx) => {
      const body = ctx.body ?? {};
      const name = ctx.params.name;
      const conn = await hocuspocus.openDirectConnection(name, {});
      try {
        await conn.transact((doc) => writeDocumentJson(doc, body.document, body.seeded));
      } catch (err) {
        throw badRequest(err instanceof Error ? err.message : String(err));
      } finally {
        await conn.disconnect();
      }
      return ok({ name, ...dumpDocument(documentFor(name)) });
    });
    router.post("/__standin/collab/drop", (ctx) => {
      const name = ctx.body?.document;
      const targets = typeof name === "string" ? [...(sockets.get(name) ?? [])] : [...allSockets];
      for (const ws of targets) ws.terminate();
      return ok({ dropped: targets.length });
    });
    router.put("/__standin/collab/delay", (ctx) => {
      const ms = ctx.body?.ms;
      if (!Number.isInteger(ms) || ms < 0 || ms > 600_000)
        throw badRequest("ms must be a whole number from 0 to 600000");
      delayMs = ms;
      return ok({ ms });
    });
    router.put("/__standin/collab/refuse", (ctx) => {
      if (typeof ctx.body?.refuse !== "boolean") throw badRequest("refuse must be true or false");
      refusing = ctx.body.refuse;
      return ok({ refuse: refusing });
    });
    router.get("/__standin/collab/auth-log", () => ok(authLog));
    router.post("/__standin/collab/reset", () => {
      for (const ws of allSockets) ws.terminate();
      store.clear();
      authLog.length = 0;
      delayMs = 0;
      refusing = false;
      captionRooms.reset();
      return ok({ reset: true });
    });
  }

  return {
    hocuspocus,
    handleUpgrade,
    registerRoutes,
    get authLog() {
      return authLog;
    },
    async close() {
      for (const ws of allSockets) ws.terminate();
      wss.close();
    },
  };
}
