// The bookmark list of one open session, changed locally first; a failed
// request puts back the list as it stood when the change began.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { createLogger } from "@shell/lib/logger";
import { DEFAULT_BOOKMARK_COLOUR, type Bookmark, type BookmarkColour } from "../../data/bookmarks/bookmarks";
import { BookmarksApi } from "../../data/bookmarks/bookmarksApi";

const log = createLogger("Bookmarks");

export interface BookmarkActions {
  items: Bookmark[];
  onCreate(timestamp: number, wordIndex: number | null): Promise<void>;
  onDelete(bookmarkId: string): Promise<void>;
  onUpdateColour(bookmarkId: string, colour: BookmarkColour): Promise<void>;
}

/** Stable sort by timestamp; equal timestamps keep their order. */
export const sortByTimestamp = (list: readonly Bookmark[]): Bookmark[] =>
  list
    .map((b, i) => [b, i] as const)
    .sort((a, b) => a[0].timestamp - b[0].timestamp || a[1] - b[1])
    .map(([b]) => b);

export interface BookmarkActionsOptions {
  /** The session's primary media upload; without one the operations do nothing. */
  uploadId: string | null | undefined;
  /** Bookmarks already at hand (the session prefetch); null loads them from the service. */
  initial?: Bookmark[] | null;
  api?: typeof BookmarksApi;
  now?: () => number;
}

export function useBookmarkActions({
  uploadId,
  initial = null,
  api = BookmarksApi,
  now = Date.now,
}: BookmarkActionsOptions): BookmarkActions {
  const [items, setItemsState] = useState<Bookmark[]>(() => initial ?? []);
  const current = useRef(items);
  const setItems = useCallback((next: Bookmark[] | ((old: Bookmark[]) => Bookmark[])) => {
    current.current = typeof next === "function" ? next(current.current) : next;
    setItemsState(current.current);
  }, []);

  useEffect(() => {
    if (!uploadId || initial) return;
    let live = true;
    api.listBookmarks(uploadId).then(
      (list) => live && setItems(list),
      (error: unknown) => {
        log.warn("Failed to load bookmarks", error);
        if (live) setItems([]);
      },
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- `initial` is read once, when the session opens.
  }, [uploadId, api, setItems]);

  // A list handed over later (the session finished loading) replaces the shown one.
  const handedOver = useRef(initial);
  useEffect(() => {
    if (initial && initial !== handedOver.current) setItems(initial);
    handedOver.current = initial;
  }, [initial, setItems]);

  // A bookmark shown before the service confirmed it has no id there yet:
  // what the user does to it waits for the creation's answer.
  const unconfirmed = useRef(new Map<string, { removed: boolean; colour: BookmarkColour | null }>());

  // Two creates in one millisecond still get ids of their own.
  const temporaryId = (at: number) => {
    let id = `temp-${at}`;
    for (let n = 1; unconfirmed.current.has(id); n++) id = `temp-${at}${n}`;
    return id;
  };

  const onCreate = useCallback(
    async (timestamp: number, wordIndex: number | null) => {
      if (!uploadId) return;
      const at = now();
      const temp: Bookmark = {
        id: temporaryId(at),
        timestamp,
        wordIndex,
        colour: DEFAULT_BOOKMARK_COLOUR,
        updatedAt: new Date(at).toISOString(),
      };
      const waiting = { removed: false, colour: null as BookmarkColour | null };
      unconfirmed.current.set(temp.id, waiting);
      setItems((list) => sortByTimestamp([...list, temp]));
      let saved: Bookmark;
      try {
        saved = await api.createBookmark(uploadId, timestamp, wordIndex);
      } catch (error) {
        log.warn("Failed to create bookmark", error);
        setItems((list) => list.filter((b) => b.id !== temp.id));
        return;
      } finally {
        unconfirmed.current.delete(temp.id);
      }
      if (waiting.removed) {
        // Removed while it was being made: remove it on the service too.
        try {
          await api.deleteBookmark(uploadId, saved.id);
        } catch (error) {
          log.warn("Failed to delete bookmark", error);
          setItems((list) => sortByTimestamp([...list, saved]));
        }
        return;
      }
      setItems((list) =>
        list.map((b) => (b.id === temp.id ? { ...saved, colour: waiting.colour ?? saved.colour } : b)),
      );
      if (waiting.colour && waiting.colour !== saved.colour) {
        try {
          await api.updateBookmarkColour(uploadId, saved.id, waiting.colour);
        } catch (error) {
          log.warn("Failed to update bookmark colour", error);
          setItems((list) => list.map((b) => (b.id === saved.id ? saved : b)));
        }
      }
    },
    [uploadId, api, now, setItems],
  );

  const onDelete = useCallback(
    async (bookmarkId: string) => {
      if (!uploadId) return;
      const waiting = unconfirmed.current.get(bookmarkId);
      if (waiting) {
        waiting.removed = true;
        setItems((list) => list.filter((b) => b.id !== bookmarkId));
        return;
      }
      const snapshot = current.current;
      setItems(snapshot.filter((b) => b.id !== bookmarkId));
      try {
        await api.deleteBookmark(uploadId, bookmarkId);
      } catch (error) {
        log.warn("Failed to delete bookmark", error);
        setItems(snapshot);
      }
    },
    [uploadId, api, setItems],
  );

  const onUpdateColour = useCallback(
    async (bookmarkId: string, colour: BookmarkColour) => {
      if (!uploadId) return;
      const waiting = unconfirmed.current.get(bookmarkId);
      if (waiting) {
        waiting.colour = colour;
        setItems((list) => list.map((b) => (b.id === bookmarkId ? { ...b, colour } : b)));
        return;
      }
      const snapshot = current.current;
      setItems(snapshot.map((b) => (b.id === bookmarkId ? { ...b, colour } : b)));
      try {
        await api.updateBookmarkColour(uploadId, bookmarkId, colour);
      } catch (error) {
        log.warn("Failed to update bookmark colour", error);
        setItems(snapshot);
      }
    },
    [uploadId, api, setItems],
  );

  return useMemo(() => ({ items, onCreate, onDelete, onUpdateColour }), [items, onCreate, onDelete, onUpdateColour]);
}
