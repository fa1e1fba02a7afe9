// What the shell reads of the library before any of its pages has loaded. The
// stores and the prefetch cache hand over their resets when their modules load
// (nothing to reset before that), and the folder store mirrors what the tour
// asks about, so the first page carries none of the library's API code.
import { create } from "zustand";

export const PREFETCH_STORAGE_KEY = "cv-session-prefetch";

type Reset = () => void;

export const loadedResets: { sessions?: Reset; folders?: Reset; prefetch?: Reset } = {};

export const useFolderPresence = create(() => ({ hasFolders: false, hasSharedFolders: false }));

/** The prefetch cache's reset; before its module loads only the stored copy is there to drop. */
export function clearPrefetchCache(): void {
  if (loadedResets.prefetch) {
    loadedResets.prefetch();
    return;
  }
  try {
    globalThis.sessionStorage?.removeItem(PREFETCH_STORAGE_KEY);
  } catch {
    // Nothing stored can be read back either.
  }
}
