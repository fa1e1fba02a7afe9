// The viewer's panel area: the tiles (or the all-closed view), the selection
// toolbar over them, and what floats above them.
import { Suspense } from "react";
import { cn } from "@shell/lib/cn";
import { SESSION_TILING_MIN_PERCENT } from "@shell/ui/panes/layoutTree";
import { PaneLayout } from "@shell/ui/panes/PaneLayout";
import { defineText, proofreadText, rewriteText, SelectionToolbar, simplifyText } from "../../notes";
import { ReadAloudPlayerBar } from "../voices/readAloud";
import { useViewer } from "./viewerModel";
import { AllPanelsClosed, PopoutAnnouncement, UnsyncedCloseConfirm, type PanelChoice } from "./viewerParts";
import { usePanelLabel, ViewerTile } from "./ViewerTile";
import { TileTitleBar } from "./ViewerTileBar";

/** What the all-closed view, the player bar's menu and the PDF footer offer of the panels. */
export function usePanelChoice(): PanelChoice {
  const { availablePanels, layout, tiles } = useViewer();
  return {
    availablePanels,
    activePanelIds: layout.activePanelIds,
    hasSavedLayout: layout.hasSavedLayout,
    onTogglePanel: tiles.togglePanel,
    onLoadSaved: tiles.loadSaved,
    onSaveLayout: layout.saveLayout,
  };
}

const renderPane = (id: string) => <ViewerTile id={id} />;
const renderTitleBar = (id: string) => <TileTitleBar id={id} />;

export function ViewerPanels() {
  const {
    props,
    layout,
    tiles,
    extraSmall,
    noteTakerMode,
    notes,
    attachArea,
    panelArea,
    readSelection,
    readAloudPlayer,
  } = useViewer();
  const label = usePanelLabel();
  const panels = usePanelChoice();
  const { session: s, readOnlyMode } = props;
  return (
    <div
      ref={attachArea}
      className={cn("relative min-h-0 flex-1", extraSmall ? "p-0" : "p-2")}
      data-tour="session-panels"
      data-session-panels=""
      data-extra-small={extraSmall || undefined}
    >
      {layout.panelLayout === null ? (
        <AllPanelsClosed
          panels={panels}
          onShowDefault={() => layout.setPanelLayout(layout.defaultLayout)}
          onShow={(id) => layout.setPanelLayout(id)}
        />
      ) : (
        <PaneLayout
          value={layout.panelLayout}
          onChange={tiles.onLayoutChange}
          minSharePercent={SESSION_TILING_MIN_PERCENT}
          renderPane={renderPane}
          renderTitleBar={renderTitleBar}
          paneTitle={label}
          layoutId={`session-${s.sessionId}`}
          className={extraSmall ? "cv-pane-layout-tight" : undefined}
        />
      )}
      <Suspense fallback={null}>
        <SelectionToolbar
          containerRef={panelArea}
          onAddToNotes={notes.notesAvailable ? notes.routeIntoNotes : undefined}
          addToNotesDisabled={!layout.activePanelIds.includes("notes")}
          onBookmark={s.isPdf || readOnlyMode ? undefined : notes.addBookmark}
          onDefine={noteTakerMode ? undefined : defineText}
          onSimplify={noteTakerMode ? undefined : simplifyText}
          onRewrite={noteTakerMode || readOnlyMode ? undefined : rewriteText}
          onProofread={noteTakerMode || readOnlyMode ? undefined : proofreadText}
          onReplaceSelection={notes.replaceNotesSelection}
          handleReadAloud={readSelection}
        />
      </Suspense>
      <UnsyncedCloseConfirm />
      <ReadAloudPlayerBar state={readAloudPlayer} />
      <PopoutAnnouncement />
    </div>
  );
}
