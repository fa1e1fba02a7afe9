// Which study surface a selection lies in, and what the toolbar may offer there.
import { toast } from "@shell/feedback/Toaster";

export const selectionSurfaces = ["transcript", "personal-notes", "pro-notes", "document"] as const;
export type SelectionSurface = (typeof selectionSurfaces)[number];

export const isSelectionSurface = (value: unknown): value is SelectionSurface =>
  typeof value === "string" && (selectionSurfaces as readonly string[]).includes(value);

export type SelectionKind = "word" | "phrase";

/** One piece between runs of white space (non-breaking spaces included) is a word. */
export function selectionKind(text: string): SelectionKind {
  const pieces = text
    .trim()
    .split(/\s+/u)
    .filter((p) => p.length > 0);
  return pieces.length === 1 ? "word" : "phrase";
}

export interface SelectionActions {
  define: boolean;
  simplify: boolean;
  writingTools: boolean;
  readAloud: boolean;
  addToNotes: boolean;
  bookmark: boolean;
}

export function selectionActionsFor(surface: SelectionSurface, kind: SelectionKind): SelectionActions {
  return {
    define: kind === "word",
    simplify: true,
    writingTools: surface === "personal-notes" || surface === "document",
    readAloud: true,
    addToNotes: surface !== "personal-notes",
    bookmark: true,
  };
}

export interface AddToNotesTarget {
  onAddToNotes?: (html: string) => boolean;
  addToNotesDisabled?: boolean;
}

/** Adds a fragment to the notes through the host, with the toast that says what happened. */
export function tryAddToNotes(html: string, target: AddToNotesTarget, t: (key: string) => string): boolean {
  if (!target.onAddToNotes) return false;
  if (target.addToNotesDisabled) {
    toast.error(t("session.openNotesFirst"));
    return false;
  }
  if (target.onAddToNotes(html)) {
    toast.success(t("session.addedToNotes"));
    return true;
  }
  toast.error(t("session.notesNotReady"));
  return false;
}
