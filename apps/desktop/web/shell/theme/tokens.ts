// Colour tokens as style references, for code that needs a colour as a value
// (canvas, exports, editor palettes), and shared presentation constants.

const ref = (name: string) => `var(--color-${name})` as const;

const BOOKMARK_COLOURS = ["red", "orange", "yellow", "green", "blue", "purple"] as const;
const EDITOR_TEXT_COLOURS = [
  "black",
  "white",
  "charcoal",
  "dark-grey",
  "grey",
  "light-grey",
  "violet",
  "blue",
  "navy",
  "deep-purple",
  "forest",
  "green",
  "red",
  "pink",
  "orange",
  "burnt-orange",
  "gold",
  "yellow",
] as const;
const HIGHLIGHT_COLOURS = [
  "blue",
  "coral",
  "cream",
  "green",
  "lavender",
  "lime",
  "mint",
  "orange",
  "pink",
  "purple",
  "teal",
  "yellow",
] as const;

export type BookmarkColour = (typeof BOOKMARK_COLOURS)[number];
export type EditorTextColour = (typeof EDITOR_TEXT_COLOURS)[number];
export type HighlightColour = (typeof HIGHLIGHT_COLOURS)[number];

const SEMANTIC = [
  "background",
  "foreground",
  "card",
  "card-foreground",
  "popover",
  "popover-foreground",
  "sidebar",
  "sidebar-foreground",
  "primary",
  "primary-foreground",
  "ring",
  "link",
  "sidebar-primary",
  "sidebar-primary-foreground",
  "sidebar-ring",
  "secondary",
  "secondary-foreground",
  "muted",
  "muted-foreground",
  "accent",
  "accent-foreground",
  "sidebar-accent",
  "sidebar-accent-foreground",
  "destructive",
  "border",
  "input",
  "sidebar-border",
  "disabled",
  "disabled-foreground",
  "surface-sunken",
  "status-error",
  "status-error-subtle",
  "status-error-border",
  "status-error-foreground",
  "status-success",
  "status-success-subtle",
  "status-success-border",
  "status-success-foreground",
  "status-warning",
  "status-warning-subtle",
  "status-warning-border",
  "status-warning-foreground",
  "status-info",
  "status-info-subtle",
  "status-info-border",
  "status-info-foreground",
  "status-accent",
  "status-accent-subtle",
  "recording-active",
  "recording-idle",
  "folder-icon",
  "folder-icon-bg",
  "chart-1",
  "chart-2",
  "chart-3",
  "chart-4",
  "chart-5",
  "editor-mark",
  "collab-cursor",
  "action-folder-bg",
  "action-folder-fg",
  "action-record-bg",
  "action-record-fg",
  "action-upload-bg",
  "action-upload-fg",
  "surface-white",
  "surface-dark",
  "surface-dark-text",
  "overlay",
  "soft-white",
  "pastel-foreground",
] as const;

export type SemanticToken = (typeof SEMANTIC)[number];
type ColourRef = `var(--color-${string})`;

function record<K extends string>(keys: readonly K[], name: (key: K) => string): Record<K, ColourRef> {
  return Object.fromEntries(keys.map((k) => [k, ref(name(k))])) as Record<K, ColourRef>;
}

const SPEAKERS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10] as const;

export const colorTokens = Object.freeze({
  color: Object.freeze({
    ...record(SEMANTIC, (k) => k),
    bookmark: Object.freeze(record(BOOKMARK_COLOURS, (k) => `bookmark-${k}`)),
    editor: Object.freeze({ text: Object.freeze(record(EDITOR_TEXT_COLOURS, (k) => `editor-text-${k}`)) }),
    highlight: Object.freeze(record(HIGHLIGHT_COLOURS, (k) => `highlight-${k}`)),
    speaker: Object.freeze(
      Object.fromEntries(SPEAKERS.map((n) => [n, ref(`speaker-${n}`)])) as Record<(typeof SPEAKERS)[number], ColourRef>,
    ),
  }),
});

export const PLAYBACK_RATES = [0.5, 0.75, 1, 1.25, 1.5, 1.75, 2] as const;

export type PanelId = "transcript" | "notes" | "proNotes" | "assistant" | "document" | "bookmarks" | "video";

export interface PanelSplit {
  readonly direction: "row" | "column";
  readonly first: PanelLayoutNode;
  readonly second: PanelLayoutNode;
  /** Share of the first child, in percent. */
  readonly splitPercentage: number;
}
export type PanelLayoutNode = PanelId | PanelSplit;

const layouts: Record<"audio" | "video" | "pdf", PanelLayoutNode> = {
  audio: { direction: "row", first: "transcript", second: "notes", splitPercentage: 50 },
  video: {
    direction: "row",
    first: { direction: "column", first: "video", second: "transcript", splitPercentage: 25 },
    second: "notes",
    splitPercentage: 50,
  },
  pdf: { direction: "row", first: "document", second: "notes", splitPercentage: 50 },
};
export const DEFAULT_PANEL_LAYOUTS: Readonly<Record<"audio" | "video" | "pdf", PanelLayoutNode>> =
  Object.freeze(layouts);

export const NARROW_VIEWPORT_QUERY = "(max-width: 640px)";
export const EXTRA_SMALL_VIEWPORT_QUERY = "(max-width: 450px)";
export const COMPACT_VIEWPORT_QUERY = "(max-width: 800px)";
/** From this width the sidebar stands beside the pages instead of over them. */
export const SIDEBAR_DOCKED_QUERY = "(min-width: 768px)";

export const POPOUT_PANELS: ReadonlySet<PanelId> = new Set<PanelId>([
  "transcript",
  "notes",
  "proNotes",
  "assistant",
  "document",
  "bookmarks",
  "video",
]);

export const SPEAKER_COLOUR_OPTIONS: readonly ColourRef[] = Object.freeze([
  colorTokens.color["surface-white"],
  ...SPEAKERS.map((n) => colorTokens.color.speaker[n]),
]);

/** Text styles of speaker labels, chosen by speaker number modulo 10 (index 0 is speaker 10). */
export const SPEAKER_TEXT_CLASSES: readonly string[] = Object.freeze([
  "text-surface-white bg-speaker-10",
  "text-surface-white bg-speaker-1",
  "text-surface-white bg-speaker-2",
  "text-surface-white bg-speaker-3",
  "text-surface-white bg-speaker-4",
  "text-surface-white bg-speaker-5",
  "text-surface-white bg-speaker-6",
  "text-surface-white bg-speaker-7",
  "text-surface-white bg-speaker-8",
  "text-surface-white bg-speaker-9",
]);

export function speakerTextClass(speaker: number): string {
  const index = ((Math.trunc(speaker) % 10) + 10) % 10;
  return SPEAKER_TEXT_CLASSES[index] ?? SPEAKER_TEXT_CLASSES[0]!;
}

export interface BookmarkColourOption {
  readonly value: BookmarkColour;
  readonly label: string;
  readonly token: ColourRef;
}

export const BOOKMARK_COLOUR_OPTIONS: readonly BookmarkColourOption[] = Object.freeze(
  BOOKMARK_COLOURS.map((value) => ({
    value,
    label: value.charAt(0).toUpperCase() + value.slice(1),
    token: colorTokens.color.bookmark[value],
  })),
);

export const CAPTION_SIZE_OPTIONS = Object.freeze([
  { value: "small", label: "S", ariaLabelKey: "session.captionSizeSmallAriaLabel" },
  { value: "medium", label: "M", ariaLabelKey: "session.captionSizeMediumAriaLabel" },
  { value: "large", label: "L", ariaLabelKey: "session.captionSizeLargeAriaLabel" },
  { value: "xl", label: "XL", ariaLabelKey: "session.captionSizeXlAriaLabel" },
] as const);

export const CAPTION_POSITION_OPTIONS = Object.freeze([
  {
    value: "bottom",
    labelKey: "session.captionPositionBottom",
    ariaLabelKey: "session.captionPositionBottomAriaLabel",
  },
  { value: "top", labelKey: "session.captionPositionTop", ariaLabelKey: "session.captionPositionTopAriaLabel" },
] as const);

export const ASSISTANT_ORB_COLOURS = ["#D2C0E1", "#9767B7"] as const;
