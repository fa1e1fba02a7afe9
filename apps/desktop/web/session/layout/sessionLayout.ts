// Which panels a session offers, its starting arrangement and the saved
// layout per session type. The tree functions are the recording view's.
import { z } from "zod";
import { createLogger } from "@shell/lib/logger";
import { DEFAULT_PANEL_LAYOUTS } from "@shell/theme/tokens";
import {
  insertPane,
  isMultiSplitNode,
  isPaneNode,
  isTabsNode,
  isTwoWaySplitNode,
  layoutPaneIds,
  MIN_PANE_SIZE_PX,
  normaliseLayout,
  removePane,
  type LayoutNode,
  type LayoutTree,
} from "@shell/ui/panes/layoutTree";

export const log = createLogger("useSessionLayout");

export const VIEWER_PANELS = [
  ["video", "session.video"],
  ["document", "session.document"],
  ["transcript", "session.transcript"],
  ["notes", "session.personalNotes"],
  ["proNotes", "session.proNotes"],
  ["aiNotes", "session.aiNotes"],
  ["bookmarks", "session.bookmarks"],
  ["assistant", "session.studyAssistant"],
  ["quiz", "session.quizGenerator"],
] as const;
export type ViewerPanelId = (typeof VIEWER_PANELS)[number][0];
export const PANEL_LABEL_KEYS: Record<ViewerPanelId, string> = Object.fromEntries(VIEWER_PANELS) as Record<
  ViewerPanelId,
  string
>;
const PANEL_ID_SET = new Set<string>(VIEWER_PANELS.map(([id]) => id));
export const isViewerPanelId = (v: unknown): v is ViewerPanelId => typeof v === "string" && PANEL_ID_SET.has(v);

/** The panels that may open in a window of their own. */
export const POPOUT_PANEL_IDS = new Set([
  "transcript",
  "notes",
  "proNotes",
  "assistant",
  "document",
  "bookmarks",
  "video",
]);

export type SessionType = "audio" | "video" | "pdf";
export const sessionTypeOf = (isPdf: boolean, isVideo: boolean): SessionType =>
  isPdf ? "pdf" : isVideo ? "video" : "audio";

export interface PanelAvailability {
  isVideo: boolean;
  isPdf: boolean;
  hasProNotes: boolean;
  showNotes: boolean;
  showStudyAssistant: boolean;
  isKestrum: boolean;
}

export interface OfferedPanels extends PanelAvailability {
  noteTakerMode: boolean;
  quizCount: number;
  readingVoiceActive: boolean;
}

/** The offered panel ids, in the order the viewer offers them. */
export function offeredPanelIds(o: OfferedPanels): ViewerPanelId[] {
  const offered: Record<ViewerPanelId, boolean> = {
    video: o.isVideo && !o.readingVoiceActive,
    document: o.isPdf,
    transcript: !o.isPdf,
    notes: !o.noteTakerMode,
    proNotes: o.hasProNotes || o.noteTakerMode,
    aiNotes: o.isKestrum,
    bookmarks: !o.isPdf && !o.noteTakerMode,
    assistant: !o.noteTakerMode,
    quiz: !o.noteTakerMode && o.quizCount > 0,
  };
  return VIEWER_PANELS.map(([id]) => id).filter((id) => offered[id]);
}

/** The starting arrangement of each session type (the shell's theme holds them). */
export const SESSION_LAYOUT_PRESETS = DEFAULT_PANEL_LAYOUTS as Readonly<Record<SessionType, LayoutNode>>;

export function stripUnavailable(tree: unknown, a: PanelAvailability): LayoutTree {
  let t = tree;
  const drop = (id: string, when: boolean) => {
    if (when) t = removePane(t, id);
  };
  drop("video", !a.isVideo);
  drop("document", !a.isPdf);
  drop("transcript", a.isPdf);
  drop("bookmarks", a.isPdf);
  drop("proNotes", !a.hasProNotes);
  drop("notes", !a.showNotes);
  drop("assistant", !a.showStudyAssistant);
  drop("aiNotes", !a.isKestrum);
  return normaliseLayout(t);
}

export function withProNotesPanel(tree: LayoutTree, width: number, height: number): LayoutTree {
  if (tree === null) return "proNotes";
  if (layoutPaneIds(tree).has("proNotes")) return tree;
  return insertPane(tree, "proNotes", width, height, MIN_PANE_SIZE_PX, MIN_PANE_SIZE_PX);
}

export function defaultSessionLayout(
  type: SessionType,
  a: PanelAvailability,
  width: number,
  height: number,
): LayoutTree {
  let tree: LayoutTree = SESSION_LAYOUT_PRESETS[type];
  if (a.isKestrum) tree = { direction: "row", first: tree, second: "aiNotes", splitPercentage: 66 };
  if (a.hasProNotes) tree = withProNotesPanel(tree, width, height);
  return stripUnavailable(tree, a);
}

// A stored tree is trusted only in the four shapes, with known leaves and a sane depth.
const MAX_DEPTH = 12;
export function isStoredLayoutNode(v: unknown, depth = 0): v is LayoutNode {
  if (depth > MAX_DEPTH) return false;
  if (isPaneNode(v)) return isViewerPanelId(v) || v === "details";
  const dir = (n: { direction?: unknown }) => n.direction === "row" || n.direction === "column";
  const share = (p: unknown) => typeof p === "number" && Number.isFinite(p) && p >= 0 && p <= 100;
  if (isTabsNode(v)) return v.tabs.length > 0 && v.tabs.every((t) => isStoredLayoutNode(t, depth + 1) && isPaneNode(t));
  if (isMultiSplitNode(v))
    return (
      dir(v) &&
      v.children.length > 0 &&
      v.children.every((c) => isStoredLayoutNode(c, depth + 1)) &&
      (v.splitPercentages === undefined || (Array.isArray(v.splitPercentages) && v.splitPercentages.every(share)))
    );
  if (isTwoWaySplitNode(v))
    return (
      dir(v) &&
      isStoredLayoutNode(v.first, depth + 1) &&
      isStoredLayoutNode(v.second, depth + 1) &&
      (v.splitPercentage === undefined || share(v.splitPercentage))
    );
  return false;
}

export type DockPosition = "floating" | "top" | "bottom";
export type CaptionFontSize = "small" | "medium" | "large" | "xl";
export type CaptionPosition = "bottom" | "top";

export interface SessionViewerLayout {
  layout: LayoutTree;
  dock: DockPosition;
  showWaveform: boolean;
  abstractOpen: boolean;
  captionFontSize: CaptionFontSize;
  captionPosition: CaptionPosition;
  captionOverlayOverride: boolean | null;
  proNotesChoiceSaved: boolean;
}

const recordFields = z.object({
  dock: z.enum(["floating", "top", "bottom"]).catch("floating"),
  showWaveform: z.boolean().catch(false),
  abstractOpen: z.boolean().catch(false),
  captionFontSize: z.enum(["small", "medium", "large", "xl"]).catch("medium"),
  captionPosition: z.enum(["bottom", "top"]).catch("bottom"),
  captionOverlayOverride: z.boolean().nullable().catch(null),
  proNotesChoiceSaved: z.boolean().catch(false),
});

export const layoutKey = (type: SessionType) => `cv-session-viewer-layout-${type}`;
export const LEGACY_LAYOUT_KEY = "cv-session-viewer-layout";

export interface SavedLayoutRead {
  /** The stored record with its tree cleaned of "details"; null tree when nothing usable was stored. */
  saved: Omit<SessionViewerLayout, "layout"> & { layout: LayoutTree };
  hasSavedLayout: boolean;
}

const DEFAULTS: Omit<SessionViewerLayout, "layout"> = recordFields.parse({});

class UnreadableLayout extends Error {}

/** Reads the saved value of a type; `layout` is null when the default layout applies. */
export function readSavedLayout(
  type: SessionType,
  storage: Storage | undefined = globalThis.localStorage,
): SavedLayoutRead {
  const nothing: SavedLayoutRead = { saved: { ...DEFAULTS, layout: null }, hasSavedLayout: false };
  try {
    const text = storage?.getItem(layoutKey(type)) ?? storage?.getItem(LEGACY_LAYOUT_KEY) ?? null;
    if (text === null) return nothing;
    const value = JSON.parse(text) as unknown;
    const isRecord = typeof value === "object" && value !== null && !Array.isArray(value) && "layout" in value;
    const rawTree = isRecord ? (value as { layout: unknown }).layout : value;
    if (rawTree !== null && !isStoredLayoutNode(rawTree))
      throw new UnreadableLayout("stored layout is not a layout tree");
    const fields = isRecord ? recordFields.parse(value) : DEFAULTS;
    const layout = normaliseLayout(removePane(rawTree, "details"));
    return { saved: { ...fields, layout }, hasSavedLayout: true };
  } catch (error) {
    log.warn("localStorage unavailable when loading saved layout config", error);
    return nothing;
  }
}

export function writeSavedLayout(
  type: SessionType,
  value: SessionViewerLayout,
  storage: Storage = localStorage,
): boolean {
  try {
    const ordered: SessionViewerLayout = {
      layout: value.layout,
      dock: value.dock,
      showWaveform: value.showWaveform,
      abstractOpen: value.abstractOpen,
      captionFontSize: value.captionFontSize,
      captionPosition: value.captionPosition,
      captionOverlayOverride: value.captionOverlayOverride,
      proNotesChoiceSaved: value.proNotesChoiceSaved,
    };
    storage.setItem(layoutKey(type), JSON.stringify(ordered));
    return true;
  } catch (error) {
    log.warn("localStorage write failed when saving layout", error);
    return false;
  }
}

/**
 * Opens a closed panel within the window's limit: at the limit the last
 * offered open panel gives way and the new one goes to the right at 70 %.
 */
export function openPanelWithinLimit(
  tree: LayoutTree,
  id: string,
  offered: readonly string[],
  max: number,
  width: number,
  height: number,
): LayoutTree {
  const open = layoutPaneIds(tree);
  if (open.has(id)) return normaliseLayout(removePane(tree, id));
  if (Number.isFinite(max) && open.size >= max) {
    const victim = [...offered].reverse().find((p) => p !== id && open.has(p));
    if (victim) {
      const rest = normaliseLayout(removePane(tree, victim));
      return rest === null ? id : { direction: "row", first: rest, second: id, splitPercentage: 70 };
    }
  }
  if (tree === null) return id;
  return insertPane(tree, id, width, height, MIN_PANE_SIZE_PX, MIN_PANE_SIZE_PX);
}
