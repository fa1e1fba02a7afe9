// Keeps the prefetched sessions of the query cache in session storage, so a
// reload of the window opens them at once. The stored text is the list of
// [session id, entry] pairs; other readers of the key rely on that shape.
import type { Query, QueryClient, QueryKey } from "@tanstack/react-query";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("SessionPrefetch");

export interface PersistedEntry {
  fetchedAt: number;
}

export interface SessionPersisterOptions {
  storageKey: string;
  /** The key every persisted query starts with; the last element is the id. */
  root: QueryKey;
  keyOf(id: string): QueryKey;
  maxAgeMs: number;
  maxEntries: number;
}

const storage = (): Storage | undefined => {
  try {
    return globalThis.sessionStorage;
  } catch {
    return undefined;
  }
};

export function createSessionPersister<T extends PersistedEntry>(
  client: QueryClient,
  options: SessionPersisterOptions,
) {
  const cache = client.getQueryCache();
  let quiet = false;

  const stored = (): Query[] =>
    cache
      .findAll({ queryKey: options.root, exact: false })
      .filter((q) => q.state.status === "success" && q.state.data !== undefined);

  const idOf = (q: Query): string => String(q.queryKey[q.queryKey.length - 1]);

  function save(): void {
    const pairs = stored().map((q) => [idOf(q), q.state.data as T]);
    try {
      storage()?.setItem(options.storageKey, JSON.stringify(pairs));
    } catch (err) {
      log.warn("Failed to persist prefetch cache to sessionStorage", err);
    }
  }

  // Beyond the limit the oldest fetch goes; of equal times the first stored.
  function evict(): void {
    const entries = stored();
    if (entries.length <= options.maxEntries) return;
    const byAge = [...entries].sort((a, b) => (a.state.data as T).fetchedAt - (b.state.data as T).fetchedAt);
    for (const q of byAge.slice(0, entries.length - options.maxEntries)) cache.remove(q);
  }

  const unsubscribe = cache.subscribe((event) => {
    if (quiet) return;
    const key = event.query.queryKey;
    const root = options.root;
    if (key.length <= root.length || root.some((part, i) => key[i] !== part)) return;
    if (event.type === "removed" || (event.type === "updated" && event.action.type === "success")) {
      quiet = true;
      try {
        evict();
      } finally {
        quiet = false;
      }
      save();
    }
  });

  /** Drops what is in memory and reads the stored copy back, as a fresh page would. */
  function restore(): void {
    quiet = true;
    try {
      client.removeQueries({ queryKey: options.root });
      let text: string | null = null;
      try {
        text = storage()?.getItem(options.storageKey) ?? null;
      } catch {
        text = null;
      }
      if (!text) return;
      try {
        const pairs = JSON.parse(text) as unknown;
        if (!Array.isArray(pairs)) throw new Error("not a list of pairs");
        const now = Date.now();
        for (const pair of pairs) {
          if (!Array.isArray(pair) || typeof pair[0] !== "string") continue;
          const entry = pair[1] as T | undefined;
          if (entry && typeof entry.fetchedAt === "number" && now - entry.fetchedAt < options.maxAgeMs)
            client.setQueryData(options.keyOf(pair[0]), entry, { updatedAt: entry.fetchedAt });
        }
      } catch (err) {
        log.warn("Failed to parse prefetch cache from sessionStorage", err);
        client.removeQueries({ queryKey: options.root });
      }
    } finally {
      quiet = false;
    }
  }

  /** Empties the entries and the stored copy. */
  function clear(): void {
    quiet = true;
    try {
      void client.cancelQueries({ queryKey: options.root });
      client.removeQueries({ queryKey: options.root });
    } finally {
      quiet = false;
    }
    try {
      storage()?.removeItem(options.storageKey);
    } catch (err) {
      log.warn("Failed to clear prefetch cache from sessionStorage", err);
    }
  }

  return { restore, clear, unsubscribe };
}
