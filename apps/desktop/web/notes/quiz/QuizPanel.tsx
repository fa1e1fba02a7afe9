// The session's quiz, one card at a time: reveal the answer, step through, copy a card
// or add it to the notes.
import { useState, type KeyboardEvent, type ReactNode } from "react";
import {
  ChevronDownIcon,
  ChevronLeftIcon,
  ChevronRightIcon,
  CopyIcon,
  FilePlus2Icon,
  SparklesIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { toast } from "@shell/feedback/Toaster";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import type { QuizItem } from "./parseQuizItems";

export interface QuizPanelProps {
  questions: QuizItem[];
  onAddToNotes?: (item: QuizItem) => void;
}

function IconAction({ label, onClick, children }: { label: string; onClick: () => void; children: ReactNode }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button variant="ghost" size="icon" aria-label={label} onClick={onClick}>
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent side="top" sideOffset={4}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

export function QuizPanel({ questions, onAddToNotes }: QuizPanelProps) {
  const { t } = useTranslation();
  const [position, setPosition] = useState(0);
  const [answerShown, setAnswerShown] = useState(false);
  const [shownList, setShownList] = useState(questions);
  // A replaced list that no longer reaches the position starts again at its first card.
  if (shownList !== questions) {
    setShownList(questions);
    if (position >= questions.length) {
      setPosition(0);
      setAnswerShown(false);
    }
  }

  const item = questions[position];
  if (!item) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-2 p-6 text-center" data-testid="quiz-empty">
        <SparklesIcon className="size-8 text-primary" aria-hidden="true" />
        <h2 className="text-base font-semibold">{t("session.quizEmptyTitle")}</h2>
        <p className="max-w-xs text-sm text-muted-foreground">{t("session.quizEmptyBody")}</p>
      </div>
    );
  }

  const total = questions.length;
  const canPrevious = position > 0;
  const canNext = position < total - 1;
  const moveTo = (next: number) => {
    setPosition(next);
    setAnswerShown(false);
  };
  const progress = t("session.quizProgress", { current: position + 1, total });

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "ArrowLeft" && canPrevious) {
      moveTo(position - 1);
      event.preventDefault();
    } else if (event.key === "ArrowRight" && canNext) {
      moveTo(position + 1);
      event.preventDefault();
    }
  };

  const copy = () => {
    const clipboard = typeof navigator === "undefined" ? undefined : navigator.clipboard;
    if (!clipboard?.writeText) return;
    clipboard.writeText(`${item.question}\n\n${item.answer}`).then(
      () => toast.success(t("session.quizCopied")),
      () => toast.error(t("session.quizCopyFailed")),
    );
  };

  const pill = "rounded-full";
  return (
    <TooltipProvider delayDuration={300}>
      <div
        className="flex h-full min-h-0 flex-col gap-3 overflow-y-auto p-4"
        onKeyDown={onKeyDown}
        data-testid="quiz-panel"
      >
        <span className="self-center rounded-full bg-muted px-3 py-1 text-xs font-medium text-muted-foreground">
          {progress}
        </span>
        <div aria-live="polite" className="sr-only">{`${progress}. ${item.question}`}</div>
        <div className="flex min-h-40 flex-1 flex-col gap-4 rounded-xl border border-border bg-card p-5 shadow-sm">
          <h3 className="text-xl font-semibold break-words whitespace-pre-wrap">{item.question}</h3>
          <Button
            variant="outline"
            className="w-full max-w-80 self-center"
            aria-expanded={answerShown}
            onClick={() => setAnswerShown((v) => !v)}
          >
            {answerShown ? t("session.quizHideAnswer") : t("session.quizShowAnswer")}
            <ChevronDownIcon aria-hidden="true" className={cn("transition-transform", answerShown && "rotate-180")} />
          </Button>
          {answerShown && (
            <div className="flex flex-col gap-1 border-t border-border pt-3" data-testid="quiz-answer">
              <span className="text-xs font-medium tracking-wide text-muted-foreground uppercase">
                {t("session.quizAnswerLabel")}
              </span>
              <p className="break-words whitespace-pre-wrap">{item.answer}</p>
            </div>
          )}
        </div>
        <div className="flex flex-wrap items-center gap-2 min-[641px]:flex-col min-[641px]:items-stretch">
          <div className="flex gap-2 min-[641px]:justify-between">
            <Button variant="outline" className={pill} disabled={!canPrevious} onClick={() => moveTo(position - 1)}>
              <ChevronLeftIcon aria-hidden="true" />
              {t("session.quizPrevious")}
            </Button>
            <Button variant="outline" className={pill} disabled={!canNext} onClick={() => moveTo(position + 1)}>
              {t("session.quizNext")}
              <ChevronRightIcon aria-hidden="true" />
            </Button>
          </div>
          <div className="ml-auto flex gap-1 min-[641px]:justify-end">
            <IconAction label={t("session.quizCopyCard")} onClick={copy}>
              <CopyIcon aria-hidden="true" />
            </IconAction>
            {onAddToNotes && (
              <IconAction label={t("session.quizAddToNotes")} onClick={() => onAddToNotes(item)}>
                <FilePlus2Icon aria-hidden="true" />
              </IconAction>
            )}
          </div>
        </div>
      </div>
    </TooltipProvider>
  );
}
