// Opens the caption document of a session and keeps it on the collaboration
// server; the owner's last writes go out before the connection closes.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import * as Y from "yjs";
import { HocuspocusProvider } from "@hocuspocus/provider";
import { createLogger } from "@shell/lib/logger";
import { META_CAPTIONER_LAST_SEEN, META_PARTIAL, SESSION_META, type CaptionRole } from "./captionDoc";

const log = createLogger("useCaptionDoc");
const LAST_WRITE_FLUSH_MS = 2000;

export type CollabToken = string | null | (() => string) | (() => Promise<string>);
export type LastWrite = (doc: Y.Doc) => void;

/** What the hook needs of a collaboration client. */
export interface CaptionDocProvider {
  setAwareness(state: { role: CaptionRole } | null): void;
  destroy(): void;
  /** Whether local changes have not reached the server yet. */
  hasUnsynced?(): boolean;
}

export const SYNC_POLL_MS = 100;

export interface CaptionDocProviderOptions {
  url: string;
  name: string;
  document: Y.Doc;
  token: CollabToken;
  onStatus(status: string): void;
  /** The number of local updates the server has not acknowledged yet. */
  onUnsyncedChanges?(count: number): void;
}

export type CaptionDocProviderFactory = (options: CaptionDocProviderOptions) => CaptionDocProvider;

export const hocuspocusCaptionProvider: CaptionDocProviderFactory = (options) => {
  let connected = false;
  const provider = new HocuspocusProvider({
    url: options.url,
    name: options.name,
    document: options.document,
    token: options.token,
    onStatus: ({ status }) => {
      connected = status === "connected";
      options.onStatus(status);
    },
    onUnsyncedChanges: ({ number }) => options.onUnsyncedChanges?.(number),
    onAuthenticationFailed: ({ reason }) => {
      log.warn("Collaboration server refused the caption document", { reason });
      options.onStatus("disconnected");
    },
  });
  return {
    setAwareness: (state) => provider.awareness?.setLocalState(state),
    hasUnsynced: () => provider.hasUnsyncedChanges,
    destroy: () => {
      // The owner's last writes are in flight: close once the server has
      // taken them (or after a bound), so a socket that drops what is still
      // queued at close cannot lose them.
      if (!provider.hasUnsyncedChanges || !connected) {
        provider.destroy();
        return;
      }
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        provider.off("unsyncedChanges", onUnsynced);
        provider.destroy();
      };
      const onUnsynced = ({ number }: { number: number }) => {
        if (number === 0) finish();
      };
      const timer = setTimeout(finish, LAST_WRITE_FLUSH_MS);
      provider.on("unsyncedChanges", onUnsynced);
    },
  };
};

/**
 * Whether a local change is worth keeping: the heartbeat and the partial line
 * are rewritten all the time and mean nothing once the page is gone.
 */
export function isLastingChange(tr: Y.Transaction): boolean {
  if (!tr.local) return false;
  for (const [type, keys] of tr.changed) {
    if (type.doc?.share.get(SESSION_META) !== type) return true;
    for (const key of keys) if (key !== META_CAPTIONER_LAST_SEEN && key !== META_PARTIAL) return true;
  }
  return false;
}

export interface CaptionDocOptions {
  /** Run in order just before the connection closes, and when the page is hidden for good. */
  lastWrites?: readonly LastWrite[];
  createProvider?: CaptionDocProviderFactory;
}

export function useCaptionDoc(
  serverUrl: string | null | undefined,
  sessionId: string,
  role: CaptionRole = "guest",
  token: CollabToken = null,
  options: CaptionDocOptions = {},
): {
  ydoc: Y.Doc;
  isConnected: boolean;
  whenSynced: (timeoutMs: number) => Promise<boolean>;
  /** Lasting local changes (captions, chat, the end mark) the server has not confirmed yet. */
  hasPendingChanges: boolean;
} {
  // eslint-disable-next-line react-hooks/exhaustive-deps -- a fresh document for each session
  const ydoc = useMemo(() => new Y.Doc(), [sessionId]);
  const [status, setStatus] = useState<{ doc: Y.Doc; connected: boolean }>({ doc: ydoc, connected: false });
  const [pending, setPending] = useState<{ doc: Y.Doc; pending: boolean }>({ doc: ydoc, pending: false });
  const latest = useRef({ token, role, lastWrites: options.lastWrites, createProvider: options.createProvider });
  latest.current = { token, role, lastWrites: options.lastWrites, createProvider: options.createProvider };
  const providerRef = useRef<CaptionDocProvider | null>(null);
  const published = useRef<CaptionRole | null>(null);

  // Set by a lasting local change, cleared only when the server has taken
  // every update so far; without a server nothing is ever confirmed.
  useEffect(() => {
    const onTransaction = (tr: Y.Transaction) => {
      if (isLastingChange(tr)) setPending((p) => (p.doc === ydoc && p.pending ? p : { doc: ydoc, pending: true }));
    };
    ydoc.on("afterTransaction", onTransaction);
    return () => ydoc.off("afterTransaction", onTransaction);
  }, [ydoc]);

  useEffect(() => {
    if (!serverUrl) return;
    let live = true;
    const given = latest.current.token;
    const make = latest.current.createProvider ?? hocuspocusCaptionProvider;
    const provider = make({
      url: serverUrl,
      name: sessionId,
      document: ydoc,
      // Asked at each connection, so a refreshed token is used.
      token:
        typeof given === "function"
          ? async () => {
              const now = latest.current.token;
              return typeof now === "function" ? await now() : (now ?? "");
            }
          : given,
      onStatus: (s) => {
        if (live) setStatus({ doc: ydoc, connected: s === "connected" });
      },
      onUnsyncedChanges: (count) => {
        if (live && count === 0) setPending({ doc: ydoc, pending: false });
      },
    });
    providerRef.current = provider;
    published.current = latest.current.role;
    provider.setAwareness({ role: published.current });
    const runLastWrites = () => {
      for (const write of latest.current.lastWrites ?? []) {
        try {
          write(ydoc);
        } catch (err) {
          log.warn("A last write to the caption document failed", err);
        }
      }
    };
    const onPageHide = (e: PageTransitionEvent) => {
      if (!e.persisted) runLastWrites();
    };
    window.addEventListener("pagehide", onPageHide);
    return () => {
      live = false;
      window.removeEventListener("pagehide", onPageHide);
      // Order matters: the writes while still connected, then presence, then the socket.
      runLastWrites();
      provider.setAwareness(null);
      provider.destroy();
      if (providerRef.current === provider) providerRef.current = null;
      setStatus({ doc: ydoc, connected: false });
    };
  }, [serverUrl, sessionId, ydoc]);

  useEffect(() => {
    const provider = providerRef.current;
    if (!provider || published.current === role) return;
    published.current = role;
    provider.setAwareness(null);
    provider.setAwareness({ role });
  }, [role]);

  /** Resolves true once the server has every local change, false after the bound. */
  const whenSynced = useCallback((timeoutMs: number) => {
    const started = Date.now();
    return new Promise<boolean>((resolve) => {
      const check = () => {
        const provider = providerRef.current;
        if (!provider || !provider.hasUnsynced?.()) return resolve(provider !== null);
        if (Date.now() - started >= timeoutMs) return resolve(false);
        setTimeout(check, SYNC_POLL_MS);
      };
      check();
    });
  }, []);

  return {
    ydoc,
    isConnected: status.doc === ydoc && status.connected,
    whenSynced,
    hasPendingChanges: pending.doc === ydoc && pending.pending,
  };
}
