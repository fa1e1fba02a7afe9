// Bookmark records as the client keeps them and as the service sends them.
import { z } from "zod";
import { createLogger } from "@shell/lib/logger";
import { BOOKMARK_COLOUR_OPTIONS, type BookmarkColour, type BookmarkColourOption } from "@shell/theme/tokens";

export type { BookmarkColour, BookmarkColourOption };

const log = createLogger("Bookmarks");

/** The six colours with their swatch labels and tokens, in palette order. */
export const bookmarkColourOptions: readonly BookmarkColourOption[] = BOOKMARK_COLOUR_OPTIONS;
export const BOOKMARK_COLOURS: readonly BookmarkColour[] = Object.freeze(BOOKMARK_COLOUR_OPTIONS.map((o) => o.value));
export const DEFAULT_BOOKMARK_COLOUR: BookmarkColour = "blue";

export interface Bookmark {
  id: string;
  /** Whole milliseconds from the start of the recording. */
  timestamp: number;
  wordIndex: number | null;
  colour: BookmarkColour;
  updatedAt: string;
}

export const bookmarkColourSchema = z.enum(BOOKMARK_COLOURS as [BookmarkColour, ...BookmarkColour[]]);

/** The client's record, checked field by field (pop-out snapshots, staged lists). */
export const bookmarkSchema = z.object({
  id: z.string(),
  timestamp: z.number().finite(),
  wordIndex: z.number().int().nullable(),
  colour: bookmarkColourSchema,
  updatedAt: z.string(),
});

export const wireBookmarkSchema = z.object({
  id: z.string(),
  uploadId: z.string(),
  timestamp: z.number().finite(),
  wordIndex: z.number().nullish(),
  // Checked by `parseBookmarkColour`, which falls back rather than failing.
  color: z.unknown(),
  updatedAt: z.string(),
});
export type WireBookmark = z.infer<typeof wireBookmarkSchema>;

export function parseBookmarkColour(received: unknown): BookmarkColour {
  if (typeof received === "string" && (BOOKMARK_COLOURS as readonly string[]).includes(received))
    return received as BookmarkColour;
  log.warn(`Unexpected bookmark colour "${String(received)}" from server — falling back to blue`);
  return DEFAULT_BOOKMARK_COLOUR;
}

export function toBookmark(wire: WireBookmark): Bookmark {
  return {
    id: wire.id,
    timestamp: wire.timestamp,
    wordIndex: wire.wordIndex ?? null,
    colour: parseBookmarkColour(wire.color),
    updatedAt: wire.updatedAt,
  };
}

/** The list elements that pass the wire schema; each dropped one is logged once. */
export function readWireBookmarkList(items: readonly unknown[]): Bookmark[] {
  const out: Bookmark[] = [];
  items.forEach((item, index) => {
    const r = wireBookmarkSchema.safeParse(item);
    if (r.success) out.push(toBookmark(r.data));
    else {
      const issues = r.error.issues
        .map((i) => `${i.path.length ? i.path.join(".") : "(root)"}: ${i.message}`)
        .join("; ");
      log.warn(`Dropped malformed bookmark at index ${index}: ${issues}`);
    }
  });
  return out;
}
