// Other writers of a shared document (a newer client, the service, a
// note-taker's tool) may use node or mark types this editor's schema lacks.
// Left to its defaults the Yjs binding deletes such content from the shared
// document, for every reader, the moment it meets it. Every editor bound to a
// shared fragment is configured here instead: the binding keeps the content,
// shows what the schema can, and pauses editing and shared writes until the
// unknown content is gone again (removed by whoever wrote it).
import { useEffect, useState } from "react";
import type { Editor } from "@tiptap/core";
import Collaboration from "@tiptap/extension-collaboration";
import { ySyncPluginKey } from "@tiptap/y-tiptap";
import type * as Y from "yjs";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("NoteEditor");

export interface KeepUnknownOptions {
  document: Y.Doc;
  field: string;
  /** Named in the log when unknown content is met. */
  label?: string;
}

export function collaborationKeepingUnknown({ document, field, label = field }: KeepUnknownOptions) {
  return Collaboration.configure({
    document,
    field,
    ySyncOptions: {
      onInvalidContent: (error: Error) =>
        log.warn(`"${label}" holds content this editor cannot show; kept as it is, editing paused`, error.message),
    },
  });
}

interface BindingState {
  binding?: { invalidContentError: Error | null };
}

/** Whether the editor's shared document holds content its schema cannot show. */
export function holdsUnknownContent(editor: Editor | null): boolean {
  if (!editor || editor.isDestroyed) return false;
  const state = ySyncPluginKey.getState(editor.state) as BindingState | undefined;
  return !!state?.binding && state.binding.invalidContentError !== null;
}

/** Re-read after every transaction, so it clears as soon as the content fits again. */
export function useHoldsUnknownContent(editor: Editor | null): boolean {
  const [holds, setHolds] = useState(() => holdsUnknownContent(editor));
  useEffect(() => {
    if (!editor) {
      setHolds(false);
      return;
    }
    const read = () => setHolds(holdsUnknownContent(editor));
    read();
    editor.on("transaction", read);
    return () => {
      editor.off("transaction", read);
    };
  }, [editor]);
  return holds;
}
