// The live-captioning vocabulary shared by the captioner screens: caption
// lines, tags with their hotkeys, caption sizes and speech languages.

export interface CaptionBlock {
  text: string;
  elapsedSeconds?: number;
  isTag?: true;
}

export interface CaptionTag {
  key: string;
  label: string;
  hotkey: string;
  group: string;
}

export const captionerTags: readonly CaptionTag[] = Object.freeze([
  { key: "inaudible", label: "[inaudible]", hotkey: "Alt+I", group: "Speech" },
  { key: "crosstalk", label: "[crosstalk]", hotkey: "Alt+C", group: "Speech" },
  { key: "foreign", label: "[foreign]", hotkey: "Alt+F", group: "Speech" },
  { key: "silence", label: "[silence]", hotkey: "Alt+S", group: "Sound" },
  { key: "laughter", label: "[laughter]", hotkey: "Alt+L", group: "Sound" },
  { key: "music", label: "[music]", hotkey: "Alt+M", group: "Sound" },
  { key: "applause", label: "[applause]", hotkey: "Alt+A", group: "Sound" },
  { key: "coughs", label: "[coughs]", hotkey: "Alt+O", group: "Sound" },
  { key: "sneeze", label: "[sneeze]", hotkey: "Alt+V", group: "Sound" },
  { key: "cries", label: "[cries]", hotkey: "Alt+R", group: "Sound" },
  { key: "typing", label: "[typing]", hotkey: "Alt+T", group: "Sound" },
  { key: "noise", label: "[noise interruption]", hotkey: "Alt+B", group: "Sound" },
]);

export interface CaptionTagGroup {
  group: string;
  tags: CaptionTag[];
}

/** Groups in the order of their first row, rows in table order. */
export function groupCaptionerTags(tags: readonly CaptionTag[] = captionerTags): CaptionTagGroup[] {
  const groups = new Map<string, CaptionTag[]>();
  for (const tag of tags) {
    const list = groups.get(tag.group);
    if (list) list.push(tag);
    else groups.set(tag.group, [tag]);
  }
  return [...groups].map(([group, list]) => ({ group, tags: list }));
}

export type CaptionSizeClass = "text-xl" | "text-2xl" | "text-3xl" | "text-5xl";

export interface CaptionFontSize {
  sizeClass: CaptionSizeClass;
  size: string;
  /** Offered as a choice, with its label and title key; the presentation size is not. */
  choice: { label: string; titleKey: string } | null;
}

export const captionFontSizes: readonly CaptionFontSize[] = Object.freeze([
  { sizeClass: "text-xl", size: "1.25rem", choice: { label: "A", titleKey: "captioner.fontSizeNormal" } },
  { sizeClass: "text-2xl", size: "1.5rem", choice: { label: "A", titleKey: "captioner.fontSizeLarge" } },
  { sizeClass: "text-3xl", size: "1.875rem", choice: { label: "A", titleKey: "captioner.fontSizeExtraLarge" } },
  { sizeClass: "text-5xl", size: "3rem", choice: null },
]);

export const CAPTION_SIZE_PROPERTY = "--caption-size";
export const CAPTIONER_FONT_SIZE_KEY = "cv-captioner-font-size";
export const CAPTIONER_AUTO_SCROLL_KEY = "cv-captioner-auto-scroll";
export const DEFAULT_CAPTION_SIZE_CLASS: CaptionSizeClass = "text-xl";

/** The stored choice, or the default for a missing or unknown value. */
export function readCaptionSizeClass(stored: string | null): CaptionSizeClass {
  const found = captionFontSizes.find((s) => s.choice && s.sizeClass === stored);
  return found ? found.sizeClass : DEFAULT_CAPTION_SIZE_CLASS;
}

/** Auto-scroll is on unless the stored value is "false". */
export const readCaptionAutoScroll = (stored: string | null): boolean => stored !== "false";

export function captionSizeOf(sizeClass: CaptionSizeClass): string {
  return captionFontSizes.find((s) => s.sizeClass === sizeClass)!.size;
}

export interface CaptionLanguage {
  code: string;
  label: string;
}

export const captionLanguages: readonly CaptionLanguage[] = Object.freeze([
  { code: "", label: "Auto-detect" },
  { code: "en", label: "English" },
  { code: "zh", label: "Chinese" },
  { code: "de", label: "German" },
  { code: "es", label: "Spanish" },
  { code: "fr", label: "French" },
  { code: "hi", label: "Hindi" },
  { code: "it", label: "Italian" },
  { code: "ja", label: "Japanese" },
  { code: "ko", label: "Korean" },
  { code: "nl", label: "Dutch" },
  { code: "pl", label: "Polish" },
  { code: "pt", label: "Portuguese" },
  { code: "ru", label: "Russian" },
  { code: "sv", label: "Swedish" },
  { code: "tr", label: "Turkish" },
  { code: "ar", label: "Arabic" },
]);
