// The session page: loads the session, derives what the viewer needs and hosts
// the panels other areas draw (notes, study assistant) inside its tiles.
import { Suspense, useCallback, useContext, useEffect, useMemo, useRef, type ReactNode } from "react";
import { Volume2Icon } from "lucide-react";
import { Button } from "@shell/ui/button";
import type { Editor } from "@tiptap/core";
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "@shell/i18n";
import { useAuthStore } from "@shell/auth/authStore";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { updateSession, useSessionStore } from "../library";
import {
  NotesDownloadMenu,
  NotesPanel,
  StudyAssistantPanel,
  StudyAssistantProvider,
  UnsyncedNotesGuard,
} from "../notes";
import { PdfViewer } from "./index";
import { useStudyAssistantBindings } from "./StudyAssistantHost";
import {
  collaborationFor,
  deriveSessionValues,
  useNoteTakerMode,
  useSessionActions,
  useSessionLoad,
} from "./data/useSessionData";
import type { ViewerPanelId } from "./layout/sessionLayout";
import { SessionViewer } from "./viewer/SessionViewer";
import { ReadAloudContext } from "./voices/readAloud";
import { usePopoutSync } from "./popout/usePopoutSync";

export function SessionPage({ sessionId }: { sessionId: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const user = useAuthStore((s) => s.user);
  const noteTakerFlag = useNoteTakerMode();
  const data = useSessionLoad(sessionId);
  const actions = useSessionActions(sessionId, data);
  const derived = useMemo(
    () => deriveSessionValues(data.session, user?.id ?? null, noteTakerFlag),
    [data.session, user?.id, noteTakerFlag],
  );
  const assistant = useStudyAssistantBindings(sessionId);
  const popout = usePopoutSync(sessionId, data.session?.title ?? "");
  const setCurrentUpload = useUiPreferencesStore((s) => s.setCurrentSessionUploadId);
  useEffect(() => {
    if (!data.recordingUploadId) return;
    setCurrentUpload(data.recordingUploadId);
    return () => setCurrentUpload(null);
  }, [data.recordingUploadId, setCurrentUpload]);

  const { session, setSession } = data;
  const onRenameTitle = useCallback(
    async (title: string) => {
      await updateSession({ remoteSessionId: sessionId, title });
      if (session) setSession({ ...session, title });
      await useSessionStore.getState().refresh();
    },
    [sessionId, session, setSession],
  );
  const collaboration = collaborationFor(user);
  const onBack = useCallback(() => void navigate({ to: derived.backTarget }), [navigate, derived.backTarget]);
  const notesRoom = derived.sharedSessionId ?? sessionId;
  const notesEditor = useRef<Editor | null>(null);
  const onNotesEditor = useCallback((next: Editor | null) => {
    notesEditor.current = next;
  }, []);
  const insertIntoNotes = useCallback((html: string) => appendToEditor(notesEditor.current, html), []);

  const renderPanel = (id: ViewerPanelId): ReactNode => {
    switch (id) {
      case "notes":
        return (
          <PersonalNotesTile
            room={notesRoom}
            title={session?.title ?? ""}
            collaboration={collaboration}
            onEditor={onNotesEditor}
          />
        );
      case "proNotes":
        return (
          <NotesPanel
            sessionId={`${sessionId}-ProNotes`}
            collaboration={collaboration ?? undefined}
            editable={derived.noteTakerMode}
          />
        );
      case "aiNotes":
        return (
          <NotesPanel
            sessionId={`${sessionId}.aiNotes`}
            collaboration={collaboration ?? undefined}
            editable={false}
            emptyReadOnlyMessage={t("session.aiNotesEmpty")}
          />
        );
      case "assistant":
        return (
          <div className="flex h-full min-h-0 flex-col" data-panel="assistant">
            <StudyAssistantPanel />
          </div>
        );
      case "document":
        return data.pdfUrl ? (
          <Suspense fallback={null}>
            <PdfViewer pdfUrl={data.pdfUrl} />
          </Suspense>
        ) : null;
      default:
        // Drawn by the panels that bring this content; the tile keeps its place meanwhile.
        return <div className="h-full" data-panel-empty={id} />;
    }
  };

  const wrapPanels = (children: ReactNode, active: readonly string[]) => (
    <StudyAssistantProvider active={active.includes("assistant")} {...assistant}>
      {children}
    </StudyAssistantProvider>
  );

  return (
    <>
      <UnsyncedNotesGuard />
      <SessionViewer
        key={sessionId}
        session={{
          sessionId,
          sharedSessionId: derived.sharedSessionId,
          title: session?.title ?? "",
          abstract: data.abstract,
          keywords: data.keywords,
          quiz: data.quiz,
          transcript: data.transcript,
          audioUrl: data.audioUrl,
          isVideo: data.isVideo,
          isPdf: data.isPdf,
          pdfUrl: data.pdfUrl,
          duration: data.duration,
          createdAt: session?.createdAt ?? null,
          updatedAt: session?.updatedAt ?? null,
          isKestrum: derived.isKestrum,
          uploads: session?.uploads ?? [],
          loading: data.loading,
          error: data.error,
        }}
        bookmarks={actions.bookmarkActions}
        speakers={actions.speakerConfig}
        supplements={actions.supplementsActions}
        features={{ hasProNotes: derived.hasProNotes, showStudyAssistant: true, showQuiz: true, showNotes: true }}
        noteTaker={{ enabled: derived.noteTakerMode, orderId: derived.noteTakerOrderId }}
        collaboration={collaboration}
        readOnlyMode={derived.readOnly}
        popout={popout}
        onBack={onBack}
        onRenameTitle={derived.canRename ? onRenameTitle : undefined}
        insertIntoNotes={insertIntoNotes}
        renderPanel={renderPanel}
        wrapPanels={wrapPanels}
      />
    </>
  );
}

export { PopoutPage } from "./popout/PopoutPage";

// The personal notes with their downloads; the export reads the editor's HTML when it starts.
/** Appends at the end of the editor and moves the caret there; false without a usable editor. */
export function appendToEditor(editor: Editor | null, html: string): boolean {
  if (!editor || editor.isDestroyed) return false;
  return editor.chain().insertContentAt(editor.state.doc.content.size, html).focus("end").run();
}

function PersonalNotesTile({
  room,
  title,
  collaboration,
  onEditor,
}: {
  room: string;
  title: string;
  collaboration: ReturnType<typeof collaborationFor>;
  onEditor(editor: Editor | null): void;
}) {
  const { t } = useTranslation();
  const readAloud = useContext(ReadAloudContext);
  const editor = useRef<Editor | null>(null);
  const getHtml = useCallback(() => editor.current?.getHTML() ?? "", []);
  const onEditorReady = useCallback(
    (next: Editor | null) => {
      editor.current = next;
      onEditor(next);
    },
    [onEditor],
  );
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="flex justify-end gap-1 px-2 pt-1">
        {readAloud && (
          <Button
            type="button"
            variant="ghost"
            size="sm"
            className="h-8 gap-1"
            onClick={() => readAloud(editor.current?.getText() ?? "", "session.readingNotes")}
          >
            <Volume2Icon className="size-4" aria-hidden="true" />
            {t("session.readAloud")}
          </Button>
        )}
        <NotesDownloadMenu title={title} getHtml={getHtml} />
      </div>
      <div className="min-h-0 flex-1">
        <NotesPanel sessionId={room} collaboration={collaboration ?? undefined} onEditorReady={onEditorReady} />
      </div>
    </div>
  );
}
