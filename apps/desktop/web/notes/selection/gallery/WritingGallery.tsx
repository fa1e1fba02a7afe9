// The four study surfaces in one positioned container, the selection toolbar with the real
// text calls against the configured service, and a quiz panel: geometry and focus are
// checked here in a browser. The page's calls are recorded in `window.__writingCalls`.
import { useCallback, useRef, useState } from "react";
import type { Editor } from "@tiptap/core";
import { Toaster, toast } from "@shell/feedback/Toaster";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { defineText, proofreadText, rewriteText, simplifyText } from "../../ai/aiTextApi";
import { NoteEditor } from "../../editor/NoteEditor";
import { QuizPanel } from "../../quiz/QuizPanel";
import { quizCardNoteHtml } from "../../quiz/quizNote";
import { SelectionToolbar } from "../SelectionToolbar";

declare global {
  interface Window {
    __writingCalls?: { kind: string; value: string }[];
  }
}

const record = (kind: string, value = "") => (window.__writingCalls ??= []).push({ kind, value });

const QUIZ = [
  { question: "What does kinematics describe?", answer: "How bodies move." },
  { question: "Is <b>speed</b> & velocity the same?", answer: "No: velocity has a direction." },
];

const PERSONAL = "<p>My notes about forces and motion.</p><p>Velocity changes when a force acts.</p>";
const PRO = "<p>Professional notes: inertia keeps a body moving.</p>";

export function WritingGallery() {
  const { t } = useTranslation();
  const containerRef = useRef<HTMLDivElement>(null);
  const notesEditor = useRef<Editor | null>(null);
  const [notesOpen, setNotesOpen] = useState(true);

  // As the session viewer's add-to-notes: the end of the open notes, else the notes-closed toast.
  const insertIntoNotes = useCallback(
    (html: string) => {
      record("insert", html);
      const editor = notesEditor.current;
      if (!notesOpen || !editor || editor.isDestroyed) {
        toast.error(t("session.openNotesFirst"));
        return false;
      }
      editor.chain().focus("end").insertContent(html).run();
      return true;
    },
    [notesOpen, t],
  );

  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-4 p-6">
      <div className="flex items-center gap-3">
        <h1 className="font-heading text-2xl font-semibold">Writing tools</h1>
        <Button
          size="sm"
          variant="outline"
          data-testid="notes-toggle"
          onClick={() => setNotesOpen((v) => !v)}
          aria-pressed={notesOpen}
        >
          {notesOpen ? "Notes open" : "Notes closed"}
        </Button>
        <Button
          size="sm"
          variant="outline"
          onClick={() => document.documentElement.classList.toggle("dark")}
          data-testid="theme-toggle"
        >
          Theme
        </Button>
      </div>
      <div
        ref={containerRef}
        data-testid="surfaces"
        className="relative grid grid-cols-2 gap-4 overflow-hidden rounded-xl border border-border bg-background p-0"
      >
        <section data-surface="transcript" className="flex flex-col gap-2 p-0" aria-label="Transcript">
          <p data-testid="transcript-top" className="m-0 leading-6">
            Velocity is the rate of change of position over time.
          </p>
          <p data-testid="transcript-more" className="mt-24 leading-6 pl-24">
            Forces act on bodies and change their motion, as Newton described.
          </p>
        </section>
        <section data-surface="personal-notes" aria-label="Personal notes" className="min-h-48">
          <NoteEditor
            content={PERSONAL}
            onEditorReady={(editor) => {
              notesEditor.current = editor;
            }}
          />
        </section>
        <section data-surface="pro-notes" aria-label="Professional notes" className="min-h-40">
          <NoteEditor content={PRO} editable={false} />
        </section>
        <section data-surface="document" aria-label="Document" className="flex flex-col gap-2 p-4 pt-16">
          <p data-testid="document-text">Momentum is conserved in a closed system without outside forces.</p>
        </section>
        <SelectionToolbar
          containerRef={containerRef}
          onAddToNotes={insertIntoNotes}
          addToNotesDisabled={!notesOpen}
          onBookmark={() => record("bookmark")}
          onDefine={defineText}
          onSimplify={simplifyText}
          onRewrite={rewriteText}
          onProofread={proofreadText}
          onReplaceSelection={(text) => {
            record("replace", text);
            notesEditor.current?.chain().focus().insertContent(text).run();
          }}
          handleReadAloud={(text) => record("read", text)}
        />
      </div>
      <section aria-label="Quiz" className="h-96 rounded-xl border border-border" data-testid="quiz">
        <QuizPanel
          questions={QUIZ}
          onAddToNotes={(item) => {
            if (insertIntoNotes(quizCardNoteHtml(item))) toast.success(t("session.quizAddedToNotes"));
          }}
        />
      </section>
      <Toaster />
    </main>
  );
}
