// The viewer's tiles: which panels stand open as the window, a reading voice
// and the pop-out windows change, and the user's moves over them.
import { useCallback, useEffect, useRef } from "react";
import {
  guardLayoutResize,
  layoutPaneIds,
  MIN_PANE_SIZE_PX,
  normaliseLayout,
  panesOverLimit,
  removePane,
  type LayoutTree,
} from "@shell/ui/panes/layoutTree";
import { hasUnsyncedNotes } from "../../notes";
import { openPanelWithinLimit, type ViewerPanelId } from "../layout/sessionLayout";
import type { useSessionLayout } from "../layout/useSessionLayout";

const EDITOR_PANELS: ReadonlySet<string> = new Set(["notes", "proNotes"]);

export interface ViewerTilesInput {
  layout: ReturnType<typeof useSessionLayout>;
  offered: readonly ViewerPanelId[];
  maxPanes: number;
  areaWidth: number;
  areaHeight: number;
  readingVoiceBusy: boolean;
  poppedPanelIds: readonly string[];
  onPopOut(id: string): void;
  /** A move would end a notes editor with unsynced edits: the user is asked before `run`. */
  askFirst(run: () => void): void;
}

export function useViewerTiles({
  layout,
  offered,
  maxPanes,
  areaWidth,
  areaHeight,
  readingVoiceBusy,
  poppedPanelIds,
  onPopOut,
  askFirst,
}: ViewerTilesInput) {
  const { panelLayout, setPanelLayout } = layout;
  const ask = useRef(askFirst);
  ask.current = askFirst;

  // More panels open than the window allows: the last offered ones close.
  useEffect(() => {
    const over = panesOverLimit(layout.activePanelIds, maxPanes, offered);
    if (over.length === 0) return;
    setPanelLayout((tree) => over.reduce<LayoutTree>((acc, id) => normaliseLayout(removePane(acc, id)), tree));
  }, [layout.activePanelIds, maxPanes, offered, setPanelLayout]);

  // A reading voice takes the video tile out of the layout; it comes back with the recording's voice.
  const videoTakenOut = useRef(false);
  useEffect(() => {
    if (readingVoiceBusy && layout.activePanelIds.includes("video")) {
      videoTakenOut.current = true;
      setPanelLayout((tree) => normaliseLayout(removePane(tree, "video")));
    } else if (
      !readingVoiceBusy &&
      videoTakenOut.current &&
      offered.includes("video") &&
      !layout.activePanelIds.includes("video")
    ) {
      videoTakenOut.current = false;
      setPanelLayout((tree) => openPanelWithinLimit(tree, "video", offered, maxPanes, areaWidth, areaHeight));
    }
  }, [readingVoiceBusy, layout.activePanelIds, offered, maxPanes, areaWidth, areaHeight, setPanelLayout]);

  // A panel open in a window of its own keeps its tile here, also when this
  // visit's layout started without it (the layout of a visit is not kept).
  // Each stays placed once: a tile the user closes is not forced back.
  const placedPopped = useRef(new Set<string>());
  const popped: readonly string[] = poppedPanelIds;
  useEffect(() => {
    const placed = placedPopped.current;
    for (const id of placed) if (!popped.includes(id)) placed.delete(id);
    const missing = popped.filter((id) => !placed.has(id) && (offered as readonly string[]).includes(id));
    if (missing.length === 0) return;
    for (const id of missing) placed.add(id);
    setPanelLayout((tree) =>
      missing.reduce<LayoutTree>(
        (acc, id) =>
          layoutPaneIds(acc).has(id) ? acc : openPanelWithinLimit(acc, id, offered, maxPanes, areaWidth, areaHeight),
        tree,
      ),
    );
  }, [popped, offered, maxPanes, areaWidth, areaHeight, setPanelLayout]);

  // Closing or popping out a notes tile ends its editor: edits the server has
  // not got would go with it (a pop-out catches up from it over the window
  // bridge, but only if it opens in time), so either asks first.
  const changeTiles = useCallback(
    (next: LayoutTree) => {
      const open = layoutPaneIds(next);
      const closesEditor = [...layoutPaneIds(panelLayout)].some((id) => EDITOR_PANELS.has(id) && !open.has(id));
      if (closesEditor && hasUnsyncedNotes()) ask.current(() => setPanelLayout(next));
      else setPanelLayout(next);
    },
    [panelLayout, setPanelLayout],
  );
  const popOut = useCallback(
    (id: string) => {
      if (EDITOR_PANELS.has(id) && hasUnsyncedNotes()) ask.current(() => onPopOut(id));
      else onPopOut(id);
    },
    [onPopOut],
  );
  const togglePanel = useCallback(
    (id: string) => changeTiles(openPanelWithinLimit(panelLayout, id, offered, maxPanes, areaWidth, areaHeight)),
    [changeTiles, panelLayout, offered, maxPanes, areaWidth, areaHeight],
  );
  const closePanel = useCallback(
    (id: string) => changeTiles(normaliseLayout(removePane(panelLayout, id))),
    [changeTiles, panelLayout],
  );
  const onLayoutChange = useCallback(
    (next: LayoutTree) =>
      setPanelLayout((shown) => {
        const kept = guardLayoutResize(
          normaliseLayout(next),
          shown,
          areaWidth,
          areaHeight,
          MIN_PANE_SIZE_PX,
          MIN_PANE_SIZE_PX,
        );
        return kept === shown ? shown : kept;
      }),
    [setPanelLayout, areaWidth, areaHeight],
  );

  return { togglePanel, closePanel, popOut, onLayoutChange };
}
