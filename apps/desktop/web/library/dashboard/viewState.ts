// Small pieces of view state every library page shares.
import { useEffect } from "react";
import type { LocalSession } from "../../data/sessions/types";
import { timeValue, type SortValue } from "@shell/ui/lists/sort";
import type { NoteStatus } from "../../data/sessions/sessionMedia";

export const addTo = (set: ReadonlySet<string>, id: string): ReadonlySet<string> => new Set([...set, id]);
export const removeFrom = (set: ReadonlySet<string>, id: string): ReadonlySet<string> => {
  const next = new Set(set);
  next.delete(id);
  return next;
};

// The notes-status sort runs from work asked for to work ended; sessions without an order go last.
const NOTE_STATUS_ORDER: Record<NoteStatus, number | null> = {
  requested: 0,
  "in-progress": 1,
  done: 2,
  error: 3,
  none: null,
};

/** The client-side sort values of a session row. */
export function sessionValueWith(noteStatuses?: ReadonlyMap<string, NoteStatus>) {
  return (s: LocalSession, key: string): SortValue => {
    switch (key) {
      case "name":
        return s.title;
      case "files":
        return s.uploads.length;
      case "created":
        return timeValue(s.originalCreatedAt);
      case "notesStatus":
        return NOTE_STATUS_ORDER[noteStatuses?.get(s.localId) ?? "none"];
      default:
        return null;
    }
  };
}
export const sessionValue = sessionValueWith();

/**
 * A client-paged view shows min(page, pages) and writes it back, so a list
 * that shrank under the page (an archive, a refresh) shows its last page.
 */
export function useClampedPage(page: number, pages: number, setPage: (page: number) => void): number {
  const current = Math.min(page, Math.max(1, pages));
  useEffect(() => {
    if (current !== page) setPage(current);
  }, [current, page, setPage]);
  return current;
}
