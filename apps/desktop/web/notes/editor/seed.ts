// Filling an empty shared document once from a caller's supplier. The mark in
// the document itself ("cv-seed"/"seeded") makes it once per document, not
// once per reader.
import { useEffect, useRef, useState } from "react";
import type { Editor, JSONContent } from "@tiptap/core";
import type * as Y from "yjs";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("SeedEmptyCollabDoc");

export const SEED_MAP = "cv-seed";
export const SEED_KEY = "seeded";
export const SEED_SETTLE_MS = 1000;

export type SeedSupplier = () => Promise<string | null | undefined>;

export function parseSeedDocument(text: string | null | undefined): JSONContent | null {
  if (text == null || text.trim() === "") return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    log.warn("seed content was not valid JSON, leaving the document empty");
    return null;
  }
  if (Array.isArray(value)) return value.length > 0 ? { type: "doc", content: value as JSONContent[] } : null;
  if (value !== null && typeof value === "object") {
    const obj = value as Record<string, unknown>;
    if (obj.type === "doc" || obj.type === undefined) {
      if (!Array.isArray(obj.content)) {
        log.warn("seed content had no content array, leaving the document empty");
        return null;
      }
      if (obj.content.length === 0) return null;
      return obj.type === "doc" ? (obj as JSONContent) : ({ ...obj, type: "doc" } as JSONContent);
    }
  }
  log.warn("seed content is not a document of the editor, leaving the document empty");
  return null;
}

const isSeeded = (ydoc: Y.Doc) => ydoc.getMap(SEED_MAP).get(SEED_KEY) === true;

export interface SeedOptions {
  editor: Editor | null;
  ydoc: Y.Doc | null;
  synced: boolean;
  seedIfEmpty?: SeedSupplier;
  settleMs?: number;
}

export function useSeedEmptyCollabDoc({ editor, ydoc, synced, seedIfEmpty, settleMs = SEED_SETTLE_MS }: SeedOptions): {
  isSeeding: boolean;
} {
  const [isSeeding, setIsSeeding] = useState(false);
  // Started flag per Yjs document: a finished attempt is not repeated on it.
  const started = useRef<{ doc: Y.Doc | null; on: boolean }>({ doc: null, on: false });
  const supplierRef = useRef(seedIfEmpty);
  supplierRef.current = seedIfEmpty;
  const hasSupplier = !!seedIfEmpty;

  useEffect(() => {
    if (started.current.doc !== ydoc) started.current = { doc: ydoc, on: false };
    if (!editor || !ydoc || !synced || !hasSupplier || started.current.on) return;
    if (editor.isDestroyed || !editor.isEmpty || isSeeded(ydoc)) return;
    const flag = started.current;
    flag.on = true;
    let cancelled = false;
    let finished = false;
    const stillEmpty = () => !editor.isDestroyed && editor.isEmpty && !isSeeded(ydoc);

    const run = async () => {
      await new Promise((r) => setTimeout(r, settleMs));
      if (cancelled) return;
      if (!stillEmpty()) {
        finished = true;
        return;
      }
      const supplier = supplierRef.current;
      if (!supplier) return;
      let html: string | null | undefined;
      setIsSeeding(true);
      try {
        html = await supplier();
      } catch (err) {
        flag.on = false;
        log.warn(`could not fetch seed content: ${err instanceof Error ? err.message : String(err)}`);
        return;
      } finally {
        if (!cancelled) setIsSeeding(false);
      }
      if (cancelled) return;
      finished = true;
      if (!html || html.trim() === "") return;
      if (!stillEmpty()) return;
      ydoc.transact(() => {
        editor.commands.setContent(html, { emitUpdate: true });
        if (editor.isEmpty) {
          log.warn(
            "seed content produced an empty document, so the seeded flag was not set; the panel stays empty and a later open will retry",
          );
          return;
        }
        ydoc.getMap(SEED_MAP).set(SEED_KEY, true);
      });
    };
    void run();
    return () => {
      cancelled = true;
      if (!finished) flag.on = false;
      setIsSeeding(false);
    };
  }, [editor, ydoc, synced, hasSupplier, settleMs]);

  return { isSeeding };
}
