import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { Editor } from "@tiptap/core";
import { afterEach, describe, expect, it, vi } from "vitest";
import { toast } from "@shell/feedback/Toaster";
import { noteSchemaExtensions } from "../editor/schema";
import { QuizPanel } from "./QuizPanel";
import { quizCardNoteHtml } from "./quizNote";
import type { QuizItem } from "./parseQuizItems";

const cards: QuizItem[] = [
  { question: "First question?", answer: "First answer" },
  { question: "Second question?", answer: "Second answer" },
  { question: "Third question?", answer: "Third answer" },
];

afterEach(() => vi.restoreAllMocks());

const button = (name: string | RegExp) => screen.getByRole("button", { name });
const progress = () => screen.getByText(/^Question \d+ of \d+$/);
/** Fires a key inside the panel and answers whether its default action was kept. */
const key = (name: string) => fireEvent.keyDown(screen.getByRole("heading", { level: 3 }), { key: name });

describe("QuizPanel", () => {
  it("steps through the cards; moving hides the answer; arrows act only where a move is possible", async () => {
    render(<QuizPanel questions={cards} />);
    expect(progress()).toHaveTextContent("Question 1 of 3");
    expect(button("Previous")).toBeDisabled();
    expect(screen.getByText("Question 1 of 3. First question?")).toHaveAttribute("aria-live", "polite");

    await userEvent.click(button("Show answer"));
    expect(button("Hide answer")).toHaveAttribute("aria-expanded", "true");
    expect(screen.getByTestId("quiz-answer")).toHaveTextContent("AnswerFirst answer");
    await userEvent.click(button("Next"));
    expect(screen.queryByTestId("quiz-answer")).toBeNull();
    expect(button("Show answer")).toHaveAttribute("aria-expanded", "false");

    expect(key("ArrowRight")).toBe(false);
    expect(progress()).toHaveTextContent("Question 3 of 3");
    expect(button("Next")).toBeDisabled();
    expect(key("ArrowRight")).toBe(true);
    expect(key("ArrowLeft")).toBe(false);
    expect(progress()).toHaveTextContent("Question 2 of 3");
  });

  it("with one card both moves are disabled and the arrow keys keep their default", () => {
    render(<QuizPanel questions={cards.slice(0, 1)} />);
    expect(button("Previous")).toBeDisabled();
    expect(button("Next")).toBeDisabled();
    expect(key("ArrowLeft")).toBe(true);
    expect(key("ArrowRight")).toBe(true);
  });

  it("an empty list shows the empty state only; no add button without onAddToNotes", () => {
    const { rerender } = render(<QuizPanel questions={[]} />);
    expect(screen.getByText("No quiz yet")).toBeVisible();
    expect(screen.getByText("A quiz is generated from this session's transcript once it's ready.")).toBeVisible();
    expect(screen.queryAllByRole("button")).toEqual([]);
    rerender(<QuizPanel questions={cards} />);
    expect(screen.queryByRole("button", { name: "Add this question and answer to your notes" })).toBeNull();
  });

  it("a replaced list that no longer reaches the position returns to its first card, answer hidden", async () => {
    const { rerender } = render(<QuizPanel questions={cards} />);
    await userEvent.click(button("Next"));
    await userEvent.click(button("Next"));
    await userEvent.click(button("Show answer"));
    rerender(<QuizPanel questions={cards.slice(0, 2)} />);
    expect(progress()).toHaveTextContent("Question 1 of 2");
    expect(screen.queryByTestId("quiz-answer")).toBeNull();
    // A list that still reaches it keeps the position.
    await userEvent.click(button("Next"));
    rerender(<QuizPanel questions={[...cards]} />);
    expect(progress()).toHaveTextContent("Question 2 of 3");
  });

  it("copy writes question, two line feeds and answer; a refusal shows the error toast", async () => {
    const success = vi.spyOn(toast, "success").mockImplementation(() => 1);
    const error = vi.spyOn(toast, "error").mockImplementation(() => 1);
    const writeText = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error("denied"));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    render(<QuizPanel questions={cards} />);
    await userEvent.click(button("Copy this question and answer"));
    expect(writeText).toHaveBeenCalledWith("First question?\n\nFirst answer");
    await waitFor(() => expect(success).toHaveBeenCalledWith("Copied to clipboard"));
    await userEvent.click(button("Copy this question and answer"));
    await waitFor(() => expect(error).toHaveBeenCalledWith("Couldn't copy to clipboard"));
  });

  it("add to notes hands over the shown card; its note text keeps markup literal", async () => {
    const onAddToNotes = vi.fn();
    const tricky = { question: `Is <b>bold</b> & "quoted"?`, answer: "It's <i>text</i>" };
    render(<QuizPanel questions={[tricky]} onAddToNotes={onAddToNotes} />);
    await userEvent.click(button("Add this question and answer to your notes"));
    expect(onAddToNotes).toHaveBeenCalledWith(tricky);

    const html = quizCardNoteHtml(tricky);
    expect(html).toBe(
      "<p><strong>Is &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot;?</strong></p><p>It&#39;s &lt;i&gt;text&lt;/i&gt;</p>",
    );
    const editor = new Editor({ extensions: noteSchemaExtensions(), content: "" });
    editor.commands.insertContent(html);
    expect(editor.getText({ blockSeparator: "\n" })).toBe(`Is <b>bold</b> & "quoted"?\nIt's <i>text</i>`);
    expect(editor.getJSON().content?.[0]?.content?.[0]?.marks).toEqual([{ type: "bold" }]);
    editor.destroy();
  });
});
