// One card of a session's quiz.
export interface QuizItem {
  question: string;
  answer: string;
}

function isQuizItem(value: unknown): value is QuizItem {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  // Own members only: an inherited or "__proto__" member never counts as the card's text.
  const question = Object.getOwnPropertyDescriptor(value, "question")?.value as unknown;
  const answer = Object.getOwnPropertyDescriptor(value, "answer")?.value as unknown;
  return typeof question === "string" && typeof answer === "string";
}

/**
 * Reads an upload's `quiz` as the service sends it: absent, null, a JSON text holding an
 * array, or the array itself. Keeps the items whose question and answer are both texts,
 * reduced to those two members; answers null when nothing usable remains.
 */
export function parseQuizItems(value: unknown): QuizItem[] | null {
  let parsed: unknown = value;
  if (typeof value === "string") {
    try {
      parsed = JSON.parse(value);
    } catch {
      return null;
    }
  }
  if (!Array.isArray(parsed)) return null;
  const items: QuizItem[] = [];
  for (const element of parsed as unknown[]) {
    if (isQuizItem(element)) items.push({ question: element.question, answer: element.answer });
  }
  return items.length > 0 ? items : null;
}
