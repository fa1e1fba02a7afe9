// Windows of the application with the same document open exchange updates
// directly, so one opened while the server is unreachable still catches up.
// Messages are checked on arrival; anything malformed is logged and dropped.
import * as Y from "yjs";
import { z } from "zod";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("NoteEditor");

// Checked by tag, not instanceof: a message may come from another realm.
const bytes = z
  .custom<Uint8Array>((v) => ArrayBuffer.isView(v) && Object.prototype.toString.call(v) === "[object Uint8Array]")
  .transform((v) => new Uint8Array(v));
const message = z.discriminatedUnion("type", [
  z.object({ type: z.literal("update"), update: bytes }),
  z.object({ type: z.literal("sv"), sv: bytes, reply: z.boolean().optional() }),
]);

export interface WindowBridge {
  readonly origin: object;
  /** Called with the state vector another window reports, once it has applied what we sent. */
  onPeerState: ((sv: Uint8Array) => void) | null;
  destroy(): void;
}

export function bridgeChannelName(roomName: string) {
  return roomName;
}

export function createWindowBridge(
  ydoc: Y.Doc,
  roomName: string,
  Channel: typeof BroadcastChannel | undefined = globalThis.BroadcastChannel,
): WindowBridge | null {
  if (!Channel) return null;
  const channel = new Channel(bridgeChannelName(roomName));
  const origin = { bridge: roomName };
  let bridge: WindowBridge | null = null;
  const post = (data: unknown) => {
    try {
      channel.postMessage(data);
    } catch (err) {
      log.warn(`Could not post a notes update to other windows for "${roomName}"`, err);
    }
  };
  const onUpdate = (update: Uint8Array, from: unknown) => {
    if (from !== origin) post({ type: "update", update });
  };
  ydoc.on("update", onUpdate);
  channel.onmessage = (event: MessageEvent) => {
    const parsed = message.safeParse(event.data);
    if (!parsed.success) {
      log.warn(`Dropped a malformed notes message from another window for "${roomName}"`, parsed.error.issues);
      return;
    }
    const msg = parsed.data;
    try {
      if (msg.type === "update") {
        Y.applyUpdate(ydoc, msg.update, origin);
        // Tells the sender what we now hold (a reply: it asks nothing back).
        post({ type: "sv", sv: Y.encodeStateVector(ydoc), reply: true });
      } else {
        if (msg.reply) bridge?.onPeerState?.(msg.sv);
        const diff = Y.encodeStateAsUpdate(ydoc, msg.sv);
        if (diff.length > 2) post({ type: "update", update: diff });
        if (!msg.reply) post({ type: "sv", sv: Y.encodeStateVector(ydoc), reply: true });
      }
    } catch (err) {
      log.warn(`Could not apply a notes update from another window for "${roomName}"`, err);
    }
  };
  post({ type: "sv", sv: Y.encodeStateVector(ydoc) });
  bridge = {
    origin,
    onPeerState: null,
    destroy() {
      ydoc.off("update", onUpdate);
      channel.onmessage = null;
      channel.close();
    },
  };
  return bridge;
}

/** Whether a state vector holds everything the document holds. */
export function coversDocument(sv: Uint8Array, ydoc: Y.Doc): boolean {
  const theirs = Y.decodeStateVector(sv);
  for (const [client, clock] of Y.decodeStateVector(Y.encodeStateVector(ydoc)))
    if ((theirs.get(client) ?? 0) < clock) return false;
  return true;
}
