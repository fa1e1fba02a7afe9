import { escapeHtml } from "@shell/lib/escapeHtml";
import type { QuizItem } from "./parseQuizItems";

/** A card as it goes into the notes: the question in bold, then the answer, both as text. */
export function quizCardNoteHtml(item: QuizItem): string {
  return `<p><strong>${escapeHtml(item.question)}</strong></p><p>${escapeHtml(item.answer)}</p>`;
}
