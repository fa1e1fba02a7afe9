// Bookmarks taken during a recording, kept on this device until the save step
// sends them with the upload.
import { z } from "zod";
import { bookmarkSchema } from "../../data/bookmarks/bookmarks";
import { type Bookmark } from "../../data/sessionDetail/sessionMedia";

export const MAX_STAGED_BOOKMARKS_SENT = 500;

export const stagedBookmarksKey = (localSessionId: string) => `cv-bookmarks-${localSessionId}`;

export function readStagedBookmarks(localSessionId: string): Bookmark[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(stagedBookmarksKey(localSessionId)) ?? "[]");
    if (!Array.isArray(parsed)) return [];
    return parsed.flatMap((item) => {
      const result = bookmarkSchema.safeParse(item);
      return result.success ? [result.data as Bookmark] : [];
    });
  } catch {
    return [];
  }
}

export function writeStagedBookmarks(localSessionId: string, list: readonly Bookmark[]): void {
  localStorage.setItem(stagedBookmarksKey(localSessionId), JSON.stringify(list));
}

export function newStagedBookmark(elapsedSeconds: number, now = Date.now()): Bookmark {
  return {
    id: `bm-${now}-${Math.random().toString(36).slice(2, 8)}`,
    timestamp: Math.round(elapsedSeconds * 1000),
    wordIndex: null,
    colour: "blue",
    updatedAt: new Date(now).toISOString(),
  };
}

export function stageBookmark(localSessionId: string, elapsedSeconds: number): Bookmark {
  const bookmark = newStagedBookmark(elapsedSeconds);
  writeStagedBookmarks(localSessionId, [...readStagedBookmarks(localSessionId), bookmark]);
  return bookmark;
}

const timestampSchema = z.number().finite().min(0);

export function stagedBookmarkTimestamps(localSessionId: string): number[] {
  return readStagedBookmarks(localSessionId)
    .map((b) => b.timestamp)
    .filter((t) => timestampSchema.safeParse(t).success)
    .slice(0, MAX_STAGED_BOOKMARKS_SENT);
}

export function clearStagedBookmarks(localSessionId: string): void {
  localStorage.removeItem(stagedBookmarksKey(localSessionId));
}
