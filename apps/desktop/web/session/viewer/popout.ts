// What the viewer needs of the controller of its panel windows; without one
// (tests, a browser) nothing pops out.
import type { PopoutSync } from "../popout/usePopoutSync";

export type PopoutController = PopoutSync;

const nothing = () => undefined;
const stopNothing = () => nothing;

export const NO_POPOUTS: PopoutController = {
  poppedPanelIds: [],
  canPopOut: false,
  onPopOut: nothing,
  onBringBack: nothing,
  onFocusPopout: nothing,
  broadcastPlaybackState: nothing,
  broadcastBookmarks: nothing,
  broadcastTranscriptConfig: nothing,
  broadcastSessionSnapshot: nothing,
  broadcastNotesInsert: nothing,
  subscribeSeekRequest: stopNothing,
  subscribeAddBookmark: stopNothing,
  subscribeAddToNotesRequest: stopNothing,
  subscribeBookmarkRemove: stopNothing,
  subscribeBookmarkColour: stopNothing,
  subscribeReady: stopNothing,
};
