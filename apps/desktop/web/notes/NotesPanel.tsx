// The notes panel of the session viewer and its pop-outs: names the shared
// document and wraps the editor.
import { useMemo } from "react";
import type { Editor } from "@tiptap/core";
import { useTranslation } from "@shell/i18n";
import { getAccessToken } from "@shell/api/client";
import { NoteEditor, COLLAB_CURSOR_COLOR, ANONYMOUS } from "./editor/NoteEditor";
import type { CollabConfig } from "./collab/connection";
import type { SeedSupplier } from "./editor/seed";

export interface NotesPanelProps {
  sessionId: string;
  collaboration?: { serverUrl: string; userName: string };
  onHtmlChange?: (html: string) => void;
  onEditorReady?: (editor: Editor | null) => void;
  onOpenAltTextModalReady?: (open: () => void) => void;
  editable?: boolean;
  emptyReadOnlyMessage?: string;
  seedIfEmpty?: SeedSupplier;
  seedingMessage?: string;
}

/** The user's access token at each connection, refreshed when it expired. */
export const currentAccessToken = async (): Promise<string> => (await getAccessToken()) ?? "";

/** Personal notes of a shared session are one document per user. */
export function personalNotesName(sessionId: string, isShared: boolean, userId: string | null | undefined): string {
  return isShared && userId ? `${sessionId}-${userId}` : sessionId;
}

export function NotesPanel({ sessionId, collaboration, onHtmlChange, editable = true, ...rest }: NotesPanelProps) {
  const { t } = useTranslation();
  const serverUrl = collaboration?.serverUrl;
  const userName = collaboration?.userName;
  const config = useMemo<CollabConfig | undefined>(
    () =>
      serverUrl
        ? {
            serverUrl,
            roomName: sessionId,
            user: { name: userName || ANONYMOUS, color: COLLAB_CURSOR_COLOR },
            token: currentAccessToken,
          }
        : undefined,
    [serverUrl, sessionId, userName],
  );
  return (
    <section aria-label={t("session.notesPanelLabel")} className="flex h-full min-h-0 flex-col">
      <NoteEditor
        key={config ? "collab" : "local"}
        collaboration={config}
        editable={editable}
        onUpdate={onHtmlChange ? (_json, html) => onHtmlChange(html) : undefined}
        {...rest}
      />
    </section>
  );
}
