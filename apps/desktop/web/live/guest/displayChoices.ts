// What a guest can choose for the caption text, and how the choices are kept in
// this browser. Every storage access is guarded: a refused one reads as the
// default and a write that fails is dropped.
import { useCallback, useEffect, useState, type CSSProperties } from "react";
export const GUEST_FONT_SIZE_KEY = "cv-captions-font-size";
export const GUEST_AUTO_SCROLL_KEY = "cv-captions-auto-scroll";
export const GUEST_FONT_COLOR_KEY = "cv-captions-font-color";
export const GUEST_FONT_FAMILY_KEY = "cv-captions-font-family";
export const GUEST_FONT_BOLD_KEY = "cv-captions-font-bold";

export interface GuestChoice {
  id: string;
  label: string;
  value: string;
}

export const guestCaptionColours: readonly GuestChoice[] = Object.freeze([
  { id: "default", label: "Default", value: "" },
  { id: "yellow", label: "Yellow", value: "#fde68a" },
  { id: "lime", label: "Lime", value: "#86efac" },
  { id: "blue", label: "Sky blue", value: "#93c5fd" },
  { id: "orange", label: "Orange", value: "#fdba74" },
  { id: "white", label: "White", value: "#ffffff" },
]);

export const guestCaptionFonts: readonly GuestChoice[] = Object.freeze([
  { id: "default", label: "Default", value: "" },
  { id: "comic-sans", label: "Comic Sans", value: "'Comic Sans MS', Comic Sans, cursive" },
  { id: "georgia", label: "Georgia", value: "Georgia, 'Times New Roman', serif" },
  { id: "monospace", label: "Monospace", value: "'Courier New', Courier, monospace" },
]);

export function readStoredText(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStoredText(key: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(key, value);
  } catch {
    // A full or refused storage keeps the choice for this visit only.
  }
}

/** A table's id as stored, or "default" for anything the table does not hold. */
export const choiceIdOf = (table: readonly GuestChoice[], stored: string | null) =>
  table.some((c) => c.id === stored) ? (stored as string) : "default";

export const valueOf = (table: readonly GuestChoice[], id: string) => table.find((c) => c.id === id)?.value ?? "";

/** Colour, family and weight of the caption text; "Default" choices add nothing. */
export function guestDisplayStyle(colourId: string, fontId: string, bold: boolean): CSSProperties {
  const style: CSSProperties = {};
  const colour = valueOf(guestCaptionColours, colourId);
  const family = valueOf(guestCaptionFonts, fontId);
  if (colour) style.color = colour;
  if (family) style.fontFamily = family;
  if (bold) style.fontWeight = 700;
  return style;
}

/** Colour, font and bold: read once, the value in force written back at once and on every change. */
export function useGuestTextStyle() {
  const [fontColorId, setColour] = useState(() =>
    choiceIdOf(guestCaptionColours, readStoredText(GUEST_FONT_COLOR_KEY)),
  );
  const [fontFamilyId, setFamily] = useState(() =>
    choiceIdOf(guestCaptionFonts, readStoredText(GUEST_FONT_FAMILY_KEY)),
  );
  const [fontBold, setBold] = useState(() => readStoredText(GUEST_FONT_BOLD_KEY) === "true");
  useEffect(() => writeStoredText(GUEST_FONT_COLOR_KEY, fontColorId), [fontColorId]);
  useEffect(() => writeStoredText(GUEST_FONT_FAMILY_KEY, fontFamilyId), [fontFamilyId]);
  useEffect(() => writeStoredText(GUEST_FONT_BOLD_KEY, fontBold ? "true" : "false"), [fontBold]);
  const setFontColorId = useCallback((id: string) => setColour(choiceIdOf(guestCaptionColours, id)), []);
  const setFontFamilyId = useCallback((id: string) => setFamily(choiceIdOf(guestCaptionFonts, id)), []);
  const toggleFontBold = useCallback(() => setBold((b) => !b), []);
  return { fontColorId, setFontColorId, fontFamilyId, setFontFamilyId, fontBold, toggleFontBold };
}
