// The recording view's panes: which exist, the stored tree and its checks,
// and how toggling a pane keeps within what the window can show.
import { createLogger } from "@shell/lib/logger";
import {
  insertPane,
  layoutPaneIds,
  MIN_PANE_SIZE_PX,
  normaliseLayout,
  removePane,
  type LayoutNode,
  type LayoutTree,
} from "@shell/ui/panes/layoutTree";

const log = createLogger("RecordingLayout");

export type RecordingPaneId = "notes" | "captions" | "slides";
/** The order panes are kept in; they are dropped from its end first. */
export const RECORDING_PANES: readonly RecordingPaneId[] = ["notes", "captions", "slides"];
export const DEFAULT_RECORDING_LAYOUT: LayoutNode = {
  direction: "row",
  first: "captions",
  second: "notes",
  splitPercentage: 65,
};
export const RECORDING_LAYOUT_KEY = "cv-recording-layout";
export const TOOLBAR_DOCKED_KEY = "cv-recording-toolbar-docked";
const MAX_DEPTH = 32;

export const isRecordingPaneId = (id: unknown): id is RecordingPaneId =>
  typeof id === "string" && (RECORDING_PANES as readonly string[]).includes(id);

export interface PaneAvailability {
  captions: boolean;
  slides: boolean;
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** Whether a parsed value is a tree of text leaves and numeric shares, at most 32 levels deep. */
export function isWellFormedLayout(node: unknown, depth = 1): boolean {
  if (depth > MAX_DEPTH) return false;
  if (typeof node === "string") return true;
  if (node === null && depth === 1) return true;
  if (!isObject(node)) return false;
  if (Array.isArray(node.tabs)) {
    return (
      node.tabs.every((t) => typeof t === "string") &&
      (node.activeTabIndex === undefined || typeof node.activeTabIndex === "number")
    );
  }
  if (Array.isArray(node.children)) {
    const shares = node.splitPercentages;
    if (shares !== undefined && !(Array.isArray(shares) && shares.every((s) => typeof s === "number"))) return false;
    return node.children.every((c) => isWellFormedLayout(c, depth + 1));
  }
  if (node.splitPercentage !== undefined && typeof node.splitPercentage !== "number") return false;
  return isWellFormedLayout(node.first, depth + 1) && isWellFormedLayout(node.second, depth + 1);
}

/** Drops every pane that is not a recording pane or is not available now. */
export function withAvailablePanes(tree: LayoutTree, available: PaneAvailability): LayoutTree {
  let next = tree;
  for (const id of layoutPaneIds(tree)) {
    if (!isRecordingPaneId(id)) next = normaliseLayout(removePane(next, id));
  }
  if (!available.slides) next = normaliseLayout(removePane(next, "slides"));
  if (!available.captions) next = normaliseLayout(removePane(next, "captions"));
  return next;
}

export function readRecordingLayout(available: PaneAvailability): LayoutTree {
  let tree: LayoutTree = DEFAULT_RECORDING_LAYOUT;
  try {
    const stored = localStorage.getItem(RECORDING_LAYOUT_KEY);
    if (stored !== null) {
      const parsed: unknown = JSON.parse(stored);
      if (!isWellFormedLayout(parsed)) throw new Error("not a layout tree");
      tree = parsed as LayoutTree;
    }
  } catch (error) {
    log.warn("Failed to read saved recording layout", error);
    tree = DEFAULT_RECORDING_LAYOUT;
  }
  return withAvailablePanes(tree, available);
}

export function saveRecordingLayout(tree: LayoutTree): void {
  try {
    localStorage.setItem(RECORDING_LAYOUT_KEY, JSON.stringify(tree));
  } catch (error) {
    log.warn("Failed to save recording layout", error);
  }
}

export function readToolbarDocked(): boolean {
  try {
    return localStorage.getItem(TOOLBAR_DOCKED_KEY) === "true";
  } catch {
    return false;
  }
}

export function saveToolbarDocked(docked: boolean): void {
  try {
    localStorage.setItem(TOOLBAR_DOCKED_KEY, docked ? "true" : "false");
  } catch (error) {
    log.warn("Failed to save toolbar dock preference", error);
  }
}

export const openRecordingPanes = (tree: LayoutTree): RecordingPaneId[] => {
  const ids = layoutPaneIds(tree);
  return RECORDING_PANES.filter((id) => ids.has(id));
};

/** The layout after the user toggles one pane; the same tree when nothing changes. */
export function toggleRecordingPane(
  tree: LayoutTree,
  paneId: RecordingPaneId,
  available: PaneAvailability,
  maxPanes: number,
  width: number,
  height: number,
): LayoutTree {
  if (paneId === "captions" && !available.captions) return tree;
  if (paneId === "slides" && !available.slides) return tree;
  const open = openRecordingPanes(tree);
  if (open.includes(paneId)) return normaliseLayout(removePane(tree, paneId));
  if (tree === null) return paneId;
  let base: LayoutTree = tree;
  if (open.length >= maxPanes) {
    const drop = [...open].reverse().find((id) => id !== paneId);
    if (drop) base = normaliseLayout(removePane(base, drop));
  }
  if (base === null) return paneId;
  return insertPane(base, paneId, width, height, MIN_PANE_SIZE_PX, MIN_PANE_SIZE_PX);
}

/** Closes panes from the end of the pane order until the count fits. */
export function fitRecordingLayout(tree: LayoutTree, maxPanes: number): LayoutTree {
  let next = tree;
  let open = openRecordingPanes(next);
  while (open.length > maxPanes) {
    next = normaliseLayout(removePane(next, open[open.length - 1]!));
    open = openRecordingPanes(next);
  }
  return next;
}
