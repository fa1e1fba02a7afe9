// The answer of a define or simplify request on the selected text.
import type { ReactNode, Ref } from "react";
import {
  CheckIcon,
  CopyIcon,
  Loader2Icon,
  NotebookPenIcon,
  RefreshCwIcon,
  SearchIcon,
  SparklesIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { Dialog, DialogContent, DialogTitle } from "@shell/ui/dialog";
import type { DefineView } from "../ai/defineView";

export type SelectionAiResult =
  { type: "define"; data: DefineView } | { type: "simplify"; data: { simplifiedText: string } };

export interface SelectionAiDialogProps {
  open: boolean;
  processing: boolean;
  streaming: boolean;
  result: SelectionAiResult | null;
  contentRef: Ref<HTMLDivElement>;
  onClose: () => void;
  onRegenerate: () => void;
  onCopy: (text: string) => void;
  /** Given when the text may go to the notes: the define view's add button. */
  onAddDefinition?: () => void;
  /** Given when Accept may place the simplified text. */
  onAccept?: () => void;
}

/** What Copy writes of a definition: the label, a blank line, then the senses numbered from 1. */
export function definitionCopyText(view: DefineView): string {
  const lines = view.senses.map((sense, i) => `${i + 1}. ${sense}`).join("\n");
  return view.type ? `${view.type}\n\n${lines}` : lines;
}

/** Regenerate and Copy under a separating line, then what the view adds. */
function Footer({
  onRegenerate,
  onCopy,
  children,
}: {
  onRegenerate: () => void;
  onCopy: () => void;
  children?: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <div className="flex items-center gap-2 border-t border-border pt-3">
      <Button variant="outline" size="sm" onClick={onRegenerate}>
        <RefreshCwIcon aria-hidden="true" />
        {t("aiTools.regenerate")}
      </Button>
      <Button variant="ghost" size="icon" aria-label={t("session.copyBookmarkText")} onClick={onCopy}>
        <CopyIcon aria-hidden="true" />
      </Button>
      {children}
    </div>
  );
}

export function SelectionAiDialog({
  open,
  processing,
  streaming,
  result,
  contentRef,
  onClose,
  onRegenerate,
  onCopy,
  onAddDefinition,
  onAccept,
}: SelectionAiDialogProps) {
  const { t } = useTranslation();
  const view = processing || !result ? "processing" : result.type;
  const title =
    view === "processing" ? (
      <>
        <SparklesIcon className="size-5 text-primary" aria-hidden="true" />
        {t("aiTools.processing")}
      </>
    ) : view === "define" ? (
      <>
        <SearchIcon className="size-5 text-primary" aria-hidden="true" />
        {t("aiTools.define")}
      </>
    ) : (
      <>
        <SparklesIcon className="size-5 text-primary" aria-hidden="true" />
        {t("aiTools.simplify")}
      </>
    );

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent
        ref={contentRef}
        showCloseButton
        aria-describedby={undefined}
        data-testid="selection-ai-dialog"
        data-view={view}
        className="gap-4 sm:max-w-md"
      >
        <DialogTitle className="flex items-center gap-2 text-xl">{title}</DialogTitle>
        {view === "processing" && (
          <div role="status" aria-live="polite" className="flex justify-center py-8">
            <Loader2Icon className="size-10 text-primary motion-safe:animate-spin" aria-hidden="true" />
            <span className="sr-only">{t("aiTools.processing")}</span>
          </div>
        )}
        {view === "define" && result?.type === "define" && (
          <>
            <div className="flex flex-col gap-1">
              <p className="flex flex-wrap items-baseline gap-2">
                {result.data.input !== null && <span className="text-2xl font-bold">{result.data.input}</span>}
                {result.data.phonetics !== null && (
                  <span className="text-sm text-muted-foreground italic">{result.data.phonetics}</span>
                )}
              </p>
              {result.data.type !== null && <p className="text-sm font-medium text-primary">{result.data.type}</p>}
            </div>
            <ol className="list-decimal space-y-1 pl-5" data-testid="define-senses">
              {result.data.senses.map((sense, i) => (
                <li key={i}>{sense}</li>
              ))}
            </ol>
            <Footer onRegenerate={onRegenerate} onCopy={() => onCopy(definitionCopyText(result.data))}>
              {onAddDefinition && (
                <Button variant="ghost" size="icon" aria-label={t("session.addToNotes")} onClick={onAddDefinition}>
                  <NotebookPenIcon aria-hidden="true" />
                </Button>
              )}
            </Footer>
          </>
        )}
        {view === "simplify" && result?.type === "simplify" && (
          <>
            <div
              data-testid="simplify-text"
              className="max-h-[50vh] overflow-y-auto rounded-md border border-border p-3 break-words whitespace-pre-wrap"
            >
              {result.data.simplifiedText}
            </div>
            <span role="status" className="sr-only">
              {streaming ? t("aiTools.processing") : t("aiTools.resultReady")}
            </span>
            {!streaming && (
              <Footer onRegenerate={onRegenerate} onCopy={() => onCopy(result.data.simplifiedText)}>
                {onAccept && (
                  <Button size="sm" className="ml-auto" onClick={onAccept}>
                    <CheckIcon aria-hidden="true" />
                    {t("aiTools.accept")}
                  </Button>
                )}
              </Footer>
            )}
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}
