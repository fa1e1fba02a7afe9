// The service's bookmark calls; every id goes into the path percent-encoded.
import { z } from "zod";
import { apiRequest, envelopeOf } from "@shell/api/client";
import { readWireBookmarkList, toBookmark, wireBookmarkSchema, type Bookmark, type BookmarkColour } from "./bookmarks";

const seg = encodeURIComponent;
const base = (uploadId: string) => `/self/uploads/${seg(uploadId)}/bookmarks`;
const listEnvelope = envelopeOf(z.array(z.unknown()));
const oneEnvelope = envelopeOf(wireBookmarkSchema);

/** The upload's bookmarks in the service's order; malformed elements are dropped, the rest kept. */
export async function listBookmarks(uploadId: string): Promise<Bookmark[]> {
  return readWireBookmarkList(listEnvelope.parse(await apiRequest(base(uploadId))).data);
}

export async function createBookmark(uploadId: string, timestamp: number, wordIndex: number | null): Promise<Bookmark> {
  const answer = await apiRequest(base(uploadId), { method: "POST", body: { timestamp, wordIndex } });
  return toBookmark(oneEnvelope.parse(answer).data);
}

/** New bookmarks at the given whole-millisecond times; the service picks their colours and words. */
export async function createBookmarksBatch(uploadId: string, timestamps: readonly number[]): Promise<Bookmark[]> {
  const answer = await apiRequest(`${base(uploadId)}/batch`, { method: "POST", body: { timestamps: [...timestamps] } });
  return readWireBookmarkList(listEnvelope.parse(answer).data);
}

export async function updateBookmarkColour(
  uploadId: string,
  bookmarkId: string,
  colour: BookmarkColour,
): Promise<Bookmark> {
  const answer = await apiRequest(`${base(uploadId)}/${seg(bookmarkId)}`, { method: "PUT", body: { color: colour } });
  return toBookmark(oneEnvelope.parse(answer).data);
}

export async function deleteBookmark(uploadId: string, bookmarkId: string): Promise<void> {
  await apiRequest(`${base(uploadId)}/${seg(bookmarkId)}`, { method: "DELETE" });
}

export const BookmarksApi = {
  listBookmarks,
  createBookmark,
  createBookmarksBatch,
  updateBookmarkColour,
  deleteBookmark,
};
