// The captioner screen's document-wide keys: Alt with a letter inserts a
// caption tag (not from text entry), Escape leaves presentation mode.
import { useEffect, useRef } from "react";
import { captionerTags } from "../../../media/captions/captionVocabulary";

/** The tag a key press asks for, matched by character or, when Alt changes it, by the physical key. */
export function tagForKey(e: Pick<KeyboardEvent, "key" | "code" | "altKey" | "ctrlKey" | "shiftKey" | "metaKey">) {
  if (!e.altKey || e.ctrlKey || e.shiftKey || e.metaKey) return undefined;
  return captionerTags.find((tag) => {
    const letter = tag.hotkey.slice(-1).toLowerCase();
    return e.key.toLowerCase() === letter || e.code === `Key${letter.toUpperCase()}`;
  });
}

/** Text fields, text areas, selects and editable content take their own keys. */
export function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target.closest('[contenteditable=""], [contenteditable="true"]')) return true;
  const tag = target.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
}

export function useCaptionerHotkeys(o: { enabled: boolean; onTag: (label: string) => void; onEscape: () => boolean }) {
  const latest = useRef(o);
  latest.current = o;
  useEffect(() => {
    if (!o.enabled) return;
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        // Consumed only when it acts, so dialogs and menus still close on it.
        if (latest.current.onEscape()) {
          e.preventDefault();
          e.stopPropagation();
        }
        return;
      }
      const tag = tagForKey(e);
      if (!tag || isTextEntry(e.target)) return;
      e.preventDefault();
      e.stopPropagation();
      latest.current.onTag(tag.label);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [o.enabled]);
}
