// The session's personal notes until the viewer hosts them: the shared
// document named by the session, per user when the session is shared.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Editor } from "@tiptap/core";
import { appConfig } from "@shell/config/env";
import { useAuthStore } from "@shell/auth/authStore";
import { getSession } from "../data/sessions/sessionsApi";
import { createLogger } from "@shell/lib/logger";
import { NotesPanel, personalNotesName } from "./NotesPanel";
import { ANONYMOUS } from "./editor/NoteEditor";
import { UnsyncedNotesGuard } from "./collab/UnsyncedNotesGuard";
import { NotesDownloadMenu } from "./export/NotesDownloadMenu";

const log = createLogger("NoteEditor");

export function SessionPersonalNotes({
  sessionId,
  collabServerUrl = appConfig.collabServerUrl,
}: {
  sessionId: string;
  collabServerUrl?: string | null;
}) {
  const user = useAuthStore((s) => s.user);
  const [isShared, setIsShared] = useState<boolean | null>(null);
  const [title, setTitle] = useState("");
  // The export reads the editor's HTML at the moment it starts.
  const editor = useRef<Editor | null>(null);
  const getHtml = useCallback(() => editor.current?.getHTML() ?? "", []);
  const onEditorReady = useCallback((next: Editor | null) => {
    editor.current = next;
  }, []);
  useEffect(() => {
    let live = true;
    setIsShared(null);
    getSession(sessionId)
      .then((s) => {
        if (!live) return;
        setIsShared(s?.remoteIsShared ?? false);
        setTitle(s?.title ?? "");
      })
      .catch((err) => {
        log.warn(`Could not load session ${sessionId} for its notes`, err);
        if (live) setIsShared(false);
      });
    return () => {
      live = false;
    };
  }, [sessionId]);
  // The document name depends on sharing: open nothing until it is known.
  if (isShared === null) return null;
  return (
    <div className="mx-auto flex h-[32rem] w-full max-w-3xl flex-col px-8 pb-8">
      <UnsyncedNotesGuard />
      <div className="flex justify-end pb-2">
        <NotesDownloadMenu title={title} getHtml={getHtml} />
      </div>
      <NotesPanel
        onEditorReady={onEditorReady}
        sessionId={personalNotesName(sessionId, isShared, user?.id)}
        collaboration={
          collabServerUrl ? { serverUrl: collabServerUrl, userName: user?.name?.fullName || ANONYMOUS } : undefined
        }
      />
    </div>
  );
}
