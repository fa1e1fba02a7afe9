// One shared document and its connection: a new Y.Doc per name, its own
// WebSocket, the provider's default reconnection, and the window bridge.
import * as Y from "yjs";
import { HocuspocusProvider } from "@hocuspocus/provider";
import { createLogger } from "@shell/lib/logger";
import { coversDocument, createWindowBridge, type WindowBridge } from "./windowBridge";
import { trackUnsynced } from "./unsynced";

const log = createLogger("NoteEditor");

/**
 * How long a closed editor's unsynced edits stay on offer to other windows of
 * the application (a pop-out opening in its place) before they are let go.
 */
export const HANDOFF_MS = 60_000;

export type CollabStatus = "connecting" | "connected" | "disconnected";
export type CollabToken = string | (() => string) | (() => Promise<string>);

export interface CollabConfig {
  serverUrl: string;
  roomName: string;
  user?: { name: string; color: string };
  /** Sent unchanged; a function is asked at each connection. */
  token?: CollabToken;
}

export interface CollabHandlers {
  onStatus(status: CollabStatus): void;
  onSynced(): void;
}

export interface CollabConnection {
  ydoc: Y.Doc;
  provider: HocuspocusProvider;
  /** Edits this connection has not brought to the server. */
  hasUnsyncedEdits(): boolean;
  destroy(): void;
}

export function createCollabConnection(
  config: CollabConfig,
  handlers: CollabHandlers,
  ydoc: Y.Doc = new Y.Doc(),
): CollabConnection {
  let stopped = false;
  let editsAfterStop = false;
  let bridge: WindowBridge | null = null;
  const provider = new HocuspocusProvider({
    url: config.serverUrl,
    name: config.roomName,
    document: ydoc,
    token: config.token ?? null,
    onStatus: ({ status }) => {
      if (!stopped) handlers.onStatus(status as CollabStatus);
    },
    onSynced: ({ state }) => {
      if (state && !stopped) handlers.onSynced();
    },
    onAuthenticationFailed: ({ reason }) => {
      log.warn(`Collaboration server refused "${config.roomName}": ${reason}`);
      stopped = true;
      handlers.onStatus("disconnected");
      // Left alone, the provider would authenticate again forever.
      queueMicrotask(() => provider.destroy());
    },
  });
  const onLocalUpdate = (_u: Uint8Array, origin: unknown) => {
    if (stopped && origin !== provider && origin !== bridge?.origin) editsAfterStop = true;
  };
  ydoc.on("update", onLocalUpdate);
  bridge = createWindowBridge(ydoc, config.roomName);
  const connection: CollabConnection = {
    ydoc,
    provider,
    hasUnsyncedEdits: () => editsAfterStop || (!stopped && provider.hasUnsyncedChanges),
    destroy() {
      const unsynced = connection.hasUnsyncedEdits();
      stopped = true;
      untrack();
      ydoc.off("update", onLocalUpdate);
      provider.destroy();
      const lingering = bridge;
      if (!unsynced || !lingering) {
        lingering?.destroy();
        ydoc.destroy();
        return;
      }
      // Edits only this document holds: another window opening the same name now
      // (the pop-out that replaces this editor) catches up from it over the bridge.
      const finish = () => {
        clearTimeout(timer);
        lingering.destroy();
        ydoc.destroy();
      };
      lingering.onPeerState = (sv) => {
        if (coversDocument(sv, ydoc)) finish();
      };
      const timer = setTimeout(finish, HANDOFF_MS);
    },
  };
  const untrack = trackUnsynced(connection);
  return connection;
}
