export {
  BOOKMARK_COLOURS,
  bookmarkColourOptions,
  bookmarkColourSchema,
  bookmarkSchema,
  DEFAULT_BOOKMARK_COLOUR,
  parseBookmarkColour,
  readWireBookmarkList,
  toBookmark,
  wireBookmarkSchema,
  type Bookmark,
  type BookmarkColour,
  type BookmarkColourOption,
  type WireBookmark,
} from "../../data/bookmarks/bookmarks";
export {
  BookmarksApi,
  createBookmark,
  createBookmarksBatch,
  deleteBookmark,
  listBookmarks,
  updateBookmarkColour,
} from "../../data/bookmarks/bookmarksApi";
export {
  sortByTimestamp,
  useBookmarkActions,
  type BookmarkActions,
  type BookmarkActionsOptions,
} from "./useBookmarkActions";
export {
  addBookmarkAtTime,
  BookmarkCard,
  bookmarkColourToken,
  bookmarkNoteHtml,
  BookmarksPanel,
  cardTextAndTime,
  type AddBookmarkInput,
  type BookmarkCardProps,
  type BookmarksPanelProps,
} from "./BookmarksPanel";
