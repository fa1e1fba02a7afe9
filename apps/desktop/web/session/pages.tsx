// The session page: loads the session, derives what the viewer needs and hosts
// the panels other areas draw (notes, study assistant) inside its tiles.
import { Suspense, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Volume2Icon } from "lucide-react";
import { Button } from "@shell/ui/button";
import type { Editor } from "@tiptap/core";
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "@shell/i18n";
import { useAuthStore } from "@shell/auth/authStore";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { invalidatePrefetchedSession } from "../data/sessions/sessionQueries";
import { updateSession } from "../data/sessions/sessionsApi";
import { useSessionStore } from "../data/sessions/sessionStore";
import { fetchSessionDetail } from "../data/sessionDetail/sessionMedia";
import { NotesDownloadButton } from "./viewer/exports";
import {
  existingProNotesOrderState,
  fetchLegacyProNotes,
  organisationOf,
  quoteProNotes,
  useProNotesSubmission,
} from "./viewer/proNotes";
import { createLogger } from "@shell/lib/logger";
import { toast } from "@shell/feedback/Toaster";
import {
  appendToEditor,
  replaceEditorSelection,
  countMissingAltText,
  NotesPanel,
  ProNotesDialog,
  StudyAssistantPanel,
  StudyAssistantProvider,
  UnsyncedNotesGuard,
} from "../notes";
import { markOrderInReview } from "../data/orders/proNotesApi";
import { PdfViewer } from "../media/document/LazyPdfViewer";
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
  const replaceNotesSelection = useCallback((text: string) => replaceEditorSelection(notesEditor.current, text), []);

  // Professional notes: the editor and its alt-text dialog as the panel reports them.
  const proEditor = useRef<Editor | null>(null);
  const openProAltText = useRef<(() => void) | null>(null);
  const orders = session?.orders;
  const fetchLegacy = useCallback(() => fetchLegacyProNotes(orders ?? []), [orders]);
  const [orderOpen, setOrderOpen] = useState(false);
  const mediaUploadId = data.recordingUploadId;
  const onGetQuote = useCallback(
    (turnaround: Parameters<typeof quoteProNotes>[1]) => quoteProNotes(mediaUploadId, turnaround),
    [mediaUploadId],
  );
  const onConfirmOrder = useCallback(async () => {
    invalidatePrefetchedSession(sessionId);
    try {
      setSession(await fetchSessionDetail(sessionId));
    } catch (error) {
      log.warn("Could not refresh the session after ordering pro notes", error);
    }
  }, [sessionId, setSession]);
  const submission = useProNotesSubmission({
    orderId: derived.noteTakerOrderId,
    countMissingAltText: () => (proEditor.current ? countMissingAltText(proEditor.current.state.doc) : 0),
    openAltTextDialog: () => openProAltText.current?.(),
    onSubmit: async (orderId) => {
      await markOrderInReview(orderId);
      toast.success(t("toast.proNotesSubmitted"));
      void navigate({ to: "/notetaker-dashboard" });
    },
  });

  const renderPanel = (id: ViewerPanelId): ReactNode => {
    switch (id) {
      case "notes":
        return <PersonalNotesTile room={notesRoom} collaboration={collaboration} onEditor={onNotesEditor} />;
      case "proNotes":
        return (
          <ProNotesTile
            room={`${sessionId}-ProNotes`}
            collaboration={collaboration}
            editable={derived.noteTakerMode}
            seedIfEmpty={derived.noteTakerMode ? undefined : fetchLegacy}
            onEditor={(editor) => (proEditor.current = editor)}
            onAltTextOpener={(open) => (openProAltText.current = open)}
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
          transcriptUnreadable: data.transcriptUnreadable,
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
          errorTitle: data.errorTitle,
        }}
        bookmarks={actions.bookmarkActions}
        speakers={actions.speakerConfig}
        supplements={actions.supplementsActions}
        features={{ hasProNotes: derived.hasProNotes, showStudyAssistant: true, showQuiz: true, showNotes: true }}
        noteTaker={{
          enabled: derived.noteTakerMode,
          orderId: derived.noteTakerOrderId,
          onSubmit: () => submission.onSetSubmitConfirmOpen(true),
          onSetSubmitConfirmOpen: submission.onSetSubmitConfirmOpen,
        }}
        onRequestProNotes={mediaUploadId && !data.isPdf ? () => setOrderOpen(true) : undefined}
        collaboration={collaboration}
        readOnlyMode={derived.readOnly}
        popout={popout}
        onBack={onBack}
        onRenameTitle={derived.canRename ? onRenameTitle : undefined}
        insertIntoNotes={insertIntoNotes}
        replaceNotesSelection={replaceNotesSelection}
        renderPanel={renderPanel}
        wrapPanels={wrapPanels}
      />
      {submission.dialogs}
      {orderOpen && (
        <Suspense fallback={null}>
          <ProNotesDialog
            open={orderOpen}
            onOpenChange={setOrderOpen}
            sessionTitle={session?.title ?? ""}
            duration={data.duration}
            existingOrder={existingProNotesOrderState(orders ?? [])}
            {...organisationOf(user)}
            onGetQuote={onGetQuote}
            onConfirmOrder={onConfirmOrder}
          />
        </Suspense>
      )}
    </>
  );
}

const log = createLogger("SessionPage");

export { PopoutPage } from "./popout/PopoutPage";

// The personal notes with their downloads; the export reads the editor's HTML when it starts.
/** What an editor last reported; nothing before its first report. */
function useReportedHtml() {
  const reported = useRef("");
  const getHtml = useCallback(() => reported.current, []);
  const onHtmlChange = useCallback((html: string) => {
    reported.current = html;
  }, []);
  return { getHtml, onHtmlChange };
}

export { appendToEditor };

function PersonalNotesTile({
  room,
  collaboration,
  onEditor,
}: {
  room: string;
  collaboration: ReturnType<typeof collaborationFor>;
  onEditor(editor: Editor | null): void;
}) {
  const { t } = useTranslation();
  const readAloud = useContext(ReadAloudContext);
  const editor = useRef<Editor | null>(null);
  const { getHtml, onHtmlChange } = useReportedHtml();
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
        <NotesDownloadButton kind="notes" getHtml={getHtml} />
      </div>
      <div className="min-h-0 flex-1">
        <NotesPanel
          sessionId={room}
          collaboration={collaboration ?? undefined}
          onEditorReady={onEditorReady}
          onHtmlChange={onHtmlChange}
        />
      </div>
    </div>
  );
}

// The professional notes with their downloads; outside note-taker mode an empty
// document is seeded with the notes of an earlier order.
function ProNotesTile({
  room,
  collaboration,
  editable,
  seedIfEmpty,
  onEditor,
  onAltTextOpener,
}: {
  room: string;
  collaboration: ReturnType<typeof collaborationFor>;
  editable: boolean;
  seedIfEmpty?: () => Promise<string | null>;
  onEditor(editor: Editor | null): void;
  onAltTextOpener(open: () => void): void;
}) {
  const { t } = useTranslation();
  const { getHtml, onHtmlChange } = useReportedHtml();
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="flex justify-end gap-1 px-2 pt-1">
        <NotesDownloadButton kind="pro-notes" getHtml={getHtml} />
      </div>
      <div className="min-h-0 flex-1">
        <NotesPanel
          sessionId={room}
          collaboration={collaboration ?? undefined}
          editable={editable}
          onHtmlChange={onHtmlChange}
          onEditorReady={onEditor}
          onOpenAltTextModalReady={onAltTextOpener}
          seedIfEmpty={seedIfEmpty}
          seedingMessage={seedIfEmpty ? t("session.proNotesLoadingLegacy") : undefined}
        />
      </div>
    </div>
  );
}
