// Test controls of caption documents on the collaboration stand-in: a room
// dump in the caption layout, and every update a connection sent with the
// awareness role of its client.
import * as Y from "yjs";
import { badRequest, notFound, ok } from "../http.js";

const MAX_UPDATES = 5_000;

/** "root" or "root.key" for a root map's key: where an item of the document sits. */
function rootPlace(item) {
  let it = item;
  while (it.parent?._item) it = it.parent._item;
  if (!(it.parent instanceof Y.AbstractType)) return null;
  const root = Y.findRootTypeKey(it.parent);
  return it.parentSub ? `${root}.${it.parentSub}` : root;
}

/**
 * The root types and map keys an update wrote or deleted; nested writes count
 * as their root's. Read from the document it was applied to, as an update
 * names no parent for an item placed next to another.
 */
function touched(doc, decoded) {
  const out = new Set();
  const at = (client, clock) => {
    try {
      const place = rootPlace(Y.getItem(doc.store, Y.createID(client, clock)));
      if (place) out.add(place);
    } catch {
      // Not in the document (pending or collected).
    }
  };
  for (const s of decoded.structs) if (s instanceof Y.Item) at(s.id.client, s.id.clock);
  for (const [client, ranges] of decoded.ds.clients) for (const r of ranges) at(client, r.clock);
  return [...out];
}

export function dumpCaptionDocument(doc) {
  const chats = {};
  for (const name of doc.share.keys()) if (name.startsWith("chat:")) chats[name] = doc.getArray(name).toJSON();
  return {
    sessionMeta: doc.getMap("sessionMeta").toJSON(),
    guestRegistry: doc.getMap("guestRegistry").toJSON(),
    chatRegistry: doc.getMap("chatRegistry").toJSON(),
    chats,
    default: doc.getXmlFragment("default").toString(),
  };
}

export function registerCaptionRooms(router, collab) {
  const updates = new Map(); // room -> [{socketId, clients, bytes, touched, at}]
  // Roles stay known after a client left, so its earlier updates keep theirs.
  const roles = new Map(); // room -> Map(clientID -> role)
  collab.hocuspocus.configuration.extensions.push({
    async onAwarenessUpdate({ documentName, states }) {
      const known = roles.get(documentName) ?? new Map();
      for (const s of states ?? []) if (typeof s?.role === "string") known.set(s.clientId, s.role);
      roles.set(documentName, known);
    },
    async onChange({ document, documentName, update, socketId }) {
      if (!socketId) return;
      const decoded = Y.decodeUpdate(update);
      const clients = [...new Set(decoded.structs.map((s) => s.id.client))];
      const list = updates.get(documentName) ?? [];
      if (list.length < MAX_UPDATES)
        list.push({ socketId, clients, bytes: update.length, touched: touched(document, decoded), at: Date.now() });
      updates.set(documentName, list);
    },
  });

  router.get("/__standin/collab/captions/:name", async (ctx) => {
    const connection = await collab.hocuspocus.openDirectConnection(ctx.params.name, {});
    try {
      return ok({ name: ctx.params.name, ...dumpCaptionDocument(connection.document) });
    } finally {
      await connection.disconnect();
    }
  });
  router.get("/__standin/collab/captions/:name/updates", (ctx) => {
    const list = updates.get(ctx.params.name);
    if (!list) throw notFound("Updates of that room");
    const known = roles.get(ctx.params.name) ?? new Map();
    const ofClients = (u) => u.clients.map((c) => known.get(c)).find(Boolean) ?? null;
    // An update that only deletes names no client: its connection's role.
    const ofSocket = new Map();
    for (const u of list) if (!ofSocket.has(u.socketId) && ofClients(u)) ofSocket.set(u.socketId, ofClients(u));
    return ok(list.map((u) => ({ ...u, role: ofClients(u) ?? ofSocket.get(u.socketId) ?? null })));
  });
  // Seeds a caption document: paragraphs of captions, session keys, chat channels with their registry entries.
  router.put("/__standin/collab/captions/:name", async (ctx) => {
    const body = ctx.body && typeof ctx.body === "object" ? ctx.body : {};
    const paragraphs = Array.isArray(body.paragraphs) ? body.paragraphs : [];
    const meta = body.sessionMeta && typeof body.sessionMeta === "object" ? body.sessionMeta : {};
    const channels = Array.isArray(body.channels) ? body.channels : [];
    if (paragraphs.some((p) => typeof p !== "string")) throw badRequest("paragraphs must be texts");
    if (Object.values(meta).some((v) => typeof v !== "string")) throw badRequest("sessionMeta values must be texts");
    const connection = await collab.hocuspocus.openDirectConnection(ctx.params.name, {});
    try {
      await connection.transact((doc) => {
        const fragment = doc.getXmlFragment("default");
        for (const value of paragraphs) {
          const p = new Y.XmlElement("paragraph");
          const t = new Y.XmlText();
          t.insert(0, value);
          p.insert(0, [t]);
          fragment.insert(fragment.length, [p]);
        }
        const metaMap = doc.getMap("sessionMeta");
        for (const [k, v] of Object.entries(meta)) metaMap.set(k, v);
        for (const c of channels) {
          if (!c || typeof c.uuid !== "string") continue;
          if (c.entry) doc.getMap("chatRegistry").set(c.uuid, c.entry);
          if (Array.isArray(c.messages)) doc.getArray(`chat:${c.uuid}`).push(c.messages);
        }
      });
      return ok({ name: ctx.params.name, ...dumpCaptionDocument(connection.document) });
    } finally {
      await connection.disconnect();
    }
  });
  const reset = () => {
    updates.clear();
    roles.clear();
  };
  router.delete("/__standin/collab/captions", () => {
    reset();
    return ok({ cleared: true });
  });
  return { reset };
}
