// The viewer's moves into bookmarks and notes: a bookmark at the playing
// time, text and quiz cards into the personal notes (or their window), and a
// writing tool's text in place of the notes' selection.
import { useCallback, useMemo } from "react";
import { useTranslation } from "@shell/i18n";
import { toast } from "@shell/feedback/Toaster";
import { addBookmarkAtTime, bookmarkNoteHtml, type BookmarkColour } from "../bookmarks";
import { quizCardNoteHtml, type QuizItem } from "../../notes";
import type { TranscriptWord } from "../../data/sessionDetail/sessionMedia";
import { insertIntoNotesBy } from "../popout/useViewerPopouts";
import type { PopoutController } from "./popout";
import type { SessionViewerProps } from "./viewerTypes";

export interface ViewerNotesInput {
  popout: PopoutController;
  playback: { getCurrentTimeMs(): number };
  words: TranscriptWord[];
}

export function useViewerNotes(props: SessionViewerProps, { popout, playback, words }: ViewerNotesInput) {
  const { t } = useTranslation();
  const { features, readOnlyMode } = props;
  const noteTakerMode = props.noteTaker.enabled;
  const { onCreate: createBookmark, onDelete: deleteBookmark, onUpdateColour: recolourBookmark } = props.bookmarks;
  const addBookmark = useCallback(() => {
    if (readOnlyMode) return;
    addBookmarkAtTime({
      timeMs: playback.getCurrentTimeMs(),
      words,
      onCreate: createBookmark,
      confirm: () => toast.success(t("session.bookmarkAdded")),
    });
  }, [readOnlyMode, playback, words, createBookmark, t]);
  const { insertIntoNotes: insertIntoOpenNotes, replaceNotesSelection: replaceInOpenNotes } = props;
  const replaceNotesSelection = useMemo(
    () =>
      replaceInOpenNotes && !readOnlyMode && !noteTakerMode
        ? (text: string) => {
            if (!replaceInOpenNotes(text)) toast.error(t("session.notesNotReady"));
          }
        : undefined,
    [replaceInOpenNotes, readOnlyMode, noteTakerMode, t],
  );
  const notesAvailable = !noteTakerMode && features.showNotes && !!insertIntoOpenNotes;
  // The notes window when the notes are out, else the open editor, else a message.
  const routeIntoNotes = useCallback(
    (html: string, showError: () => void = () => undefined) =>
      insertIntoNotesBy(html, popout, insertIntoOpenNotes ?? null, showError),
    [popout, insertIntoOpenNotes],
  );
  const insertIntoNotes = useCallback(
    (html: string) => routeIntoNotes(html, () => toast.error(t("session.openNotesFirst"))),
    [routeIntoNotes, t],
  );
  const addTextToNotes = useCallback(
    (text: string) => {
      if (!insertIntoOpenNotes) return;
      if (insertIntoNotes(bookmarkNoteHtml(text))) toast.success(t("session.addedToNotes"));
    },
    [insertIntoOpenNotes, insertIntoNotes, t],
  );
  const addQuizCardToNotes = useCallback(
    (item: QuizItem) => {
      if (insertIntoNotes(quizCardNoteHtml(item))) toast.success(t("session.quizAddedToNotes"));
    },
    [insertIntoNotes, t],
  );
  // A shared session's cards offer no removal or colour; requests from elsewhere are dropped too.
  const removeBookmark = useCallback(
    (id: string) => void (readOnlyMode || deleteBookmark(id)),
    [readOnlyMode, deleteBookmark],
  );
  const colourBookmark = useCallback(
    (id: string, colour: BookmarkColour) => void (readOnlyMode || recolourBookmark(id, colour)),
    [readOnlyMode, recolourBookmark],
  );
  return {
    addBookmark,
    removeBookmark,
    colourBookmark,
    notesAvailable,
    routeIntoNotes,
    insertIntoNotes,
    addTextToNotes,
    addQuizCardToNotes,
    replaceNotesSelection,
  };
}
