// The tiling wrapper both the recording view and the session viewer draw
// their panes with: a controlled tree, owner-drawn title bars that drag a
// pane beside another, split bars stopped at the owner's minimum share.
import { useCallback, useMemo, type ReactNode } from "react";
import { DndProvider } from "react-dnd";
import { HTML5Backend } from "react-dnd-html5-backend";
import { MosaicWindow, MosaicWithoutDragDropContext, type MosaicNode, type MosaicPath } from "react-mosaic-component";
import "react-mosaic-component/react-mosaic-component.css";
import "./paneLayout.css";
import { cn } from "@shell/lib/cn";
import type { LayoutTree } from "./layoutTree";
import { toTilingTree } from "./tilingTree";

export interface PaneLayoutProps {
  /** The tree as stored; any of the four kinds, nested in any way. */
  value: LayoutTree;
  /** Every change (drag, resize, tab switch) as a whole new tree. */
  onChange(next: LayoutTree): void;
  /** The share a split bar stops at (15 in the recording view, 10 in the viewer). */
  minSharePercent: number;
  renderPane(paneId: string): ReactNode;
  /** The pane's title bar; the whole bar is the handle that drags the pane. */
  renderTitleBar(paneId: string): ReactNode;
  /** The window title a dragged pane shows in its preview. */
  paneTitle?(paneId: string): string;
  empty?: ReactNode;
  className?: string;
  /** Stable id so that panes can only be dropped within their own layout. */
  layoutId?: string;
}

export function PaneLayout(props: PaneLayoutProps) {
  const { value, onChange, minSharePercent, renderPane, renderTitleBar, paneTitle, empty, className, layoutId } = props;
  const tiling = useMemo(() => toTilingTree(value), [value]);
  const report = useCallback((next: MosaicNode<string> | null) => onChange((next ?? null) as LayoutTree), [onChange]);

  const renderTile = useCallback(
    (id: string, path: MosaicPath) => (
      <MosaicWindow<string>
        path={path}
        title={paneTitle?.(id) ?? id}
        renderToolbar={() => (
          <div className="cv-pane-titlebar" data-pane-handle={id}>
            {renderTitleBar(id)}
          </div>
        )}
      >
        <div className="cv-pane-body" data-pane={id}>
          {renderPane(id)}
        </div>
      </MosaicWindow>
    ),
    [paneTitle, renderPane, renderTitleBar],
  );

  return (
    <DndProvider backend={HTML5Backend}>
      <div className={cn("cv-pane-layout relative h-full w-full", className)} data-pane-layout="">
        <MosaicWithoutDragDropContext<string>
          value={tiling}
          onChange={report}
          renderTile={renderTile}
          resize={{ minimumPaneSizePercentage: minSharePercent }}
          renderTabTitle={({ tabKey }) => paneTitle?.(tabKey) ?? tabKey}
          renderTabToolbarControls={() => null}
          canClose={() => "noClose"}
          className="cv-mosaic"
          mosaicId={layoutId}
          zeroStateView={<div className="cv-pane-empty">{empty}</div>}
        />
      </div>
    </DndProvider>
  );
}
