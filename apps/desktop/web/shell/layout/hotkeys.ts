// Key handling for the signed-in frame: single keys and two-key sequences.
import { useEffect, useRef } from "react";

export const SEQUENCE_WINDOW_MS = 1000;

export function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
}

export interface HotkeyBindings {
  /** Second key (lower case) after "g" → action; an action returning false did not match. */
  sequences: Record<string, () => boolean | void>;
  /** Keys handled alone; `inText` lets them fire from inside text fields. */
  keys: { match(e: KeyboardEvent): boolean; run(): boolean | void; inText?: boolean }[];
}

export function useHotkeys(enabled: boolean, bindings: HotkeyBindings): void {
  const ref = useRef(bindings);
  ref.current = bindings;
  useEffect(() => {
    if (!enabled) return;
    let leaderAt = -Infinity;
    const onKeyDown = (e: KeyboardEvent) => {
      const mod = e.ctrlKey || e.metaKey;
      const inText = isTextEntry(e.target);
      for (const key of ref.current.keys) {
        if ((!inText || key.inText || mod) && key.match(e)) {
          if (key.run() !== false) e.preventDefault();
          return;
        }
      }
      if (mod || e.altKey || inText) return;
      const k = e.key.toLowerCase();
      const now = performance.now();
      if (now - leaderAt <= SEQUENCE_WINDOW_MS && Object.hasOwn(ref.current.sequences, k)) {
        leaderAt = -Infinity;
        if (ref.current.sequences[k]!() !== false) e.preventDefault();
        return;
      }
      if (k === "g") {
        leaderAt = now;
        e.preventDefault();
      } else leaderAt = -Infinity;
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [enabled]);
}
