// One panel of a session in a window of its own. It loads the session by
// itself, tells main when it is ready or closing, shows what main's snapshots
// say and asks main for every change.
import { Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from "react";
import type { Editor } from "@tiptap/core";
import { ArrowLeftToLineIcon, Loader2Icon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { ErrorBoundary } from "@shell/i18n/ErrorBoundary";
import { createLogger } from "@shell/lib/logger";
import { Button } from "@shell/ui/button";
import { useCloseQuestion } from "@shell/layout/closeGuard";
import { useReadingStyle } from "@shell/layout/frameHooks";
import { useAuthStore } from "@shell/auth/authStore";
import {
  NotesPanel,
  SelectionToolbar,
  appendToEditor,
  defineText,
  personalNotesName,
  proofreadText,
  replaceEditorSelection,
  rewriteText,
  simplifyText,
} from "../../notes";
import { toast } from "@shell/feedback/Toaster";
import { BookmarksPanel, bookmarkNoteHtml, type Bookmark, type BookmarkColour } from "../bookmarks";
import { deriveSessionValues, useSessionData } from "../data/useSessionData";
import { PdfViewer } from "../../media/document/LazyPdfViewer";
import { SessionStudyAssistant } from "../StudyAssistantHost";
import { TranscriptPanel } from "../transcript/TranscriptPanel";
import { usePopoutPlatform } from "./platform";
import { useMainWindowPresence, usePopoutPlaybackClient } from "./popoutClient";
import { popoutWindowLabel } from "./popoutWindow";
import { PopoutVideoMirror } from "./PopoutVideoMirror";
import {
  createSnapshotReader,
  isPanelId,
  notesInsertSchema,
  POPOUT_PANEL_LABEL_KEYS,
  PopoutEventNames,
  popoutHelloSchema,
  snapshotEnvelopeSchema,
  type PanelId,
  type TranscriptPrefs,
} from "./protocol";
import { holdSubscription } from "./shell";

const log = createLogger("PopoutPage");

/** Inserts that arrive before the notes editor is ready wait for it, up to this many. */
export const MAX_QUEUED_INSERTS = 50;

export function PopoutPage({ sessionId, panelId }: { sessionId: string; panelId: string }) {
  const { t } = useTranslation();
  if (!isPanelId(panelId))
    return (
      <div className="flex h-dvh items-center justify-center p-6 text-center text-muted-foreground">
        {t("session.popoutUnknownPanel")}
      </div>
    );
  return <PanelWindow sessionId={sessionId} panelId={panelId} />;
}

function PanelWindow({ sessionId, panelId }: { sessionId: string; panelId: PanelId }) {
  const { t } = useTranslation();
  const { bus, windows } = usePopoutPlatform();
  const data = useSessionData(sessionId);
  const present = useMainWindowPresence(sessionId);
  const playback = usePopoutPlaybackClient(sessionId, present);
  const label = t(POPOUT_PANEL_LABEL_KEYS[panelId]);
  // Outside the signed-in frame, so it applies the reading preferences itself:
  // dates, text size and bullets as main shows them.
  useReadingStyle(useAuthStore((s) => s.user?.location));

  // Notes in this window that the server has not got would vanish with it:
  // the close asks what the main window's close asks.
  const { askToClose, closeGuardDialog } = useCloseQuestion();

  // Ready at once, closed from the close hook, ready again for every greeting.
  useEffect(() => {
    const lifecycle = (state: "ready" | "closed") =>
      bus.sendToMain(PopoutEventNames.lifecycle, {
        sessionId,
        panelId,
        windowLabel: popoutWindowLabel(sessionId, panelId),
        state,
      });
    void lifecycle("ready");
    const stops = [
      holdSubscription(
        windows.onCurrentWindowCloseRequested(async () => {
          // A close from elsewhere (sign-out in main) may find this window behind: show the question.
          if (!(await askToClose(() => void windows.focusPopoutWindow(sessionId, panelId)))) return false;
          await lifecycle("closed");
        }),
      ),
      holdSubscription(bus.listenValidated(PopoutEventNames.hello, popoutHelloSchema, () => void lifecycle("ready"))),
    ];
    return () => stops.forEach((stop) => stop());
  }, [sessionId, panelId, bus, windows, askToClose]);

  // The page's slices; held until the panel renders, so an early full snapshot is not lost.
  const [bookmarks, setBookmarks] = useState<Bookmark[] | null>(null);
  const [prefs, setPrefs] = useState<TranscriptPrefs | null>(null);
  useEffect(() => {
    const read = createSnapshotReader(sessionId, log);
    return holdSubscription(
      bus.listenValidated(PopoutEventNames.sessionState, snapshotEnvelopeSchema, (envelope) => {
        const slices = read(envelope);
        if (slices?.bookmarks) setBookmarks(slices.bookmarks);
        if (slices?.transcript) setPrefs(slices.transcript);
      }),
    );
  }, [sessionId, bus]);

  const notes = useNotesInserts(sessionId, panelId === "notes");

  const returnToMain = async () => {
    await windows.focusMainWindow();
    await windows.closePopoutWindow(sessionId, panelId);
  };

  const body = (): ReactNode => {
    if (data.loading)
      return (
        <div
          role="status"
          aria-live="polite"
          className="flex h-full items-center justify-center gap-2 text-muted-foreground"
        >
          <Loader2Icon className="size-5 animate-spin" aria-hidden="true" />
          {t("session.loadingSession")}
        </div>
      );
    if (data.error) return <p className="p-6 text-center text-muted-foreground">{data.error}</p>;
    return (
      <ErrorBoundary title={`Failed to load ${label}`}>
        <PanelContent
          panelId={panelId}
          sessionId={sessionId}
          data={data}
          playback={playback}
          present={present}
          bookmarks={bookmarks}
          prefs={prefs}
          onEditorReady={notes.onEditorReady}
          notesEditor={notes.editor}
        />
      </ErrorBoundary>
    );
  };

  return (
    <div className="flex h-dvh min-h-0 flex-col bg-background" data-popout-page={panelId}>
      <header className="flex items-center gap-2 border-b border-border px-3 py-2">
        <Button type="button" variant="ghost" size="sm" className="gap-1" onClick={() => void returnToMain()}>
          <ArrowLeftToLineIcon className="size-4" aria-hidden="true" />
          {t("session.returnToMainWindow")}
        </Button>
        <h1 className="min-w-0 flex-1 truncate text-base font-semibold">{label}</h1>
      </header>
      {!present && (
        <div
          role="status"
          className="border-b border-amber-300 bg-amber-50 px-3 py-2 text-sm text-amber-950 dark:border-amber-700 dark:bg-amber-950 dark:text-amber-50"
          data-popout-disconnected=""
        >
          <strong>{t("session.popoutDisconnectedTitle")}</strong> {t("session.popoutDisconnectedBody")}
        </div>
      )}
      <main className="min-h-0 flex-1">{body()}</main>
      {closeGuardDialog}
    </div>
  );
}

type SessionData = ReturnType<typeof useSessionData>;

function PanelContent({
  panelId,
  sessionId,
  data,
  playback,
  present,
  bookmarks,
  prefs,
  onEditorReady,
  notesEditor,
}: {
  panelId: PanelId;
  sessionId: string;
  data: SessionData;
  playback: ReturnType<typeof usePopoutPlaybackClient>;
  present: boolean;
  bookmarks: Bookmark[] | null;
  prefs: TranscriptPrefs | null;
  onEditorReady(editor: Editor | null): void;
  notesEditor: RefObject<Editor | null>;
}) {
  const { bus } = usePopoutPlatform();
  const [autoScroll, setAutoScroll] = useState(true);
  const [abstractOpen, setAbstractOpen] = useState(false);
  const derived = useMemo(
    () => deriveSessionValues(data.session, data.user?.id ?? null, data.noteTakerMode),
    [data.session, data.user?.id, data.noteTakerMode],
  );
  const collaboration = data.collaboration ?? undefined;
  const ask = useCallback(
    (event: string, payload: Record<string, unknown>) => {
      if (present) void bus.sendToMain(event, { sessionId, ...payload });
    },
    [bus, sessionId, present],
  );

  switch (panelId) {
    case "transcript":
      return (
        <div className="h-full min-h-0" data-surface="transcript">
          <TranscriptPanel
            abstract={data.abstract}
            keywords={data.keywords}
            transcript={data.transcript}
            transcriptUnreadable={data.transcriptUnreadable}
            currentTimeMs={playback.currentTimeMs}
            showSpeakers={prefs?.showSpeakers ?? true}
            showTimestamps={prefs?.showTimestamps ?? true}
            autoScroll={autoScroll}
            abstractOpen={abstractOpen}
            onAbstractOpenChange={setAbstractOpen}
            onAutoScrollChange={setAutoScroll}
            onSeek={playback.seek}
            speakerNames={prefs?.names ?? data.speakerConfig.names}
            speakerColours={prefs?.colours ?? data.speakerConfig.colours}
          />
        </div>
      );
    case "document":
      return data.pdfUrl ? (
        <Suspense fallback={null}>
          <PdfViewer pdfUrl={data.pdfUrl} />
        </Suspense>
      ) : null;
    case "notes":
      return (
        <PersonalNotesWindow
          name={personalNotesName(sessionId, !!data.session?.isShared, data.user?.id)}
          collaboration={collaboration}
          onEditorReady={onEditorReady}
          editor={notesEditor}
          noteTaker={derived.noteTakerMode}
          readOnly={derived.readOnly}
          onBookmark={present && !derived.readOnly ? playback.addBookmark : undefined}
        />
      );
    case "proNotes":
      return (
        <NotesPanel
          sessionId={`${sessionId}-ProNotes`}
          collaboration={collaboration}
          editable={derived.noteTakerMode}
        />
      );
    case "assistant":
      return <SessionStudyAssistant sessionId={sessionId} />;
    case "bookmarks":
      return (
        <BookmarksPanel
          bookmarks={bookmarks ?? data.bookmarkActions.items}
          transcript={data.transcript}
          onSeek={playback.seek}
          onAdd={playback.addBookmark}
          onRemove={(bookmarkId) => ask(PopoutEventNames.bookmarkRemove, { bookmarkId })}
          onUpdateColour={(bookmarkId, colour: BookmarkColour) =>
            ask(PopoutEventNames.bookmarkColour, { bookmarkId, colour })
          }
          onAddToNotes={
            derived.noteTakerMode
              ? undefined
              : (text) => ask(PopoutEventNames.addToNotesRequest, { html: bookmarkNoteHtml(text) })
          }
          mainWindowPresent={present}
          readOnly={derived.readOnly}
        />
      );
    case "video":
      return data.isVideo && data.audioUrl ? (
        <PopoutVideoMirror
          src={data.audioUrl}
          currentTimeMs={playback.currentTimeMs}
          isPlaying={playback.isPlaying}
          playbackRate={playback.playbackRate}
        />
      ) : null;
  }
}

/**
 * The personal notes with the selection toolbar over them, as the main
 * window's tile has it: the writing tools' and Simplify's results replace the
 * selection in this window's editor.
 */
function PersonalNotesWindow({
  name,
  collaboration,
  onEditorReady,
  editor,
  noteTaker,
  readOnly,
  onBookmark,
}: {
  name: string;
  collaboration: Parameters<typeof NotesPanel>[0]["collaboration"];
  onEditorReady(editor: Editor | null): void;
  editor: RefObject<Editor | null>;
  noteTaker: boolean;
  readOnly: boolean;
  onBookmark?: () => void;
}) {
  const { t } = useTranslation();
  const area = useRef<HTMLDivElement>(null);
  const writes = !noteTaker && !readOnly;
  const replaceSelection = useMemo(
    () =>
      writes
        ? (text: string) => {
            if (!replaceEditorSelection(editor.current, text)) toast.error(t("session.notesNotReady"));
          }
        : undefined,
    [writes, editor, t],
  );
  return (
    <div ref={area} className="relative h-full min-h-0" data-surface="personal-notes">
      <NotesPanel sessionId={name} collaboration={collaboration} onEditorReady={onEditorReady} />
      <Suspense fallback={null}>
        <SelectionToolbar
          containerRef={area}
          onBookmark={onBookmark}
          onDefine={noteTaker ? undefined : defineText}
          onSimplify={noteTaker ? undefined : simplifyText}
          onRewrite={writes ? rewriteText : undefined}
          onProofread={writes ? proofreadText : undefined}
          onReplaceSelection={replaceSelection}
        />
      </Suspense>
    </div>
  );
}

/**
 * Inserts from main into the notes pop-out's editor at the end of the
 * document; those that come before the editor is ready wait, in order.
 */
function useNotesInserts(
  sessionId: string,
  active: boolean,
): { onEditorReady(editor: Editor | null): void; editor: RefObject<Editor | null> } {
  const { bus } = usePopoutPlatform();
  const editor = useRef<Editor | null>(null);
  const queue = useRef<string[]>([]);
  const apply = (target: Editor, html: string) => appendToEditor(target, html);
  useEffect(() => {
    if (!active) return;
    return holdSubscription(
      bus.listenValidated(PopoutEventNames.notesInsert, notesInsertSchema, (p) => {
        if (p.sessionId !== sessionId) return;
        if (editor.current) apply(editor.current, p.html);
        else if (queue.current.length < MAX_QUEUED_INSERTS) queue.current.push(p.html);
        else log.warn("Dropped an insert into notes that arrived before the editor was ready");
      }),
    );
  }, [sessionId, active, bus]);
  const onEditorReady = useCallback((next: Editor | null) => {
    editor.current = next;
    if (!next) return;
    const waiting = queue.current;
    queue.current = [];
    for (const html of waiting) apply(next, html);
  }, []);
  return useMemo(() => ({ onEditorReady, editor }), [onEditorReady]);
}
