// Proofread or rewrite a selected text, watch the answer stream in, then accept it,
// ask again or go back. The host decides where an accepted text goes.
import { useCallback, useEffect, useRef, useState, type ComponentType } from "react";
import {
  BriefcaseIcon,
  CheckIcon,
  ChevronDownIcon,
  CoffeeIcon,
  LightbulbIcon,
  Loader2Icon,
  Maximize2Icon,
  Minimize2Icon,
  RefreshCwIcon,
  SpellCheckIcon,
  WandSparklesIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { toast } from "@shell/feedback/Toaster";
import { createLogger } from "@shell/lib/logger";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import type { ProofreadHandler, RewriteHandler, RewriteStyle } from "../ai/aiTextApi";

const log = createLogger("WritingToolsPopover");

export type WritingToolsAction = { kind: "proofread" } | { kind: "rewrite"; variant: RewriteStyle };

type IconType = ComponentType<{ className?: string; "aria-hidden"?: boolean | "true" }>;

export const rewriteVariants: readonly { variant: RewriteStyle; labelKey: string; Icon: IconType }[] = [
  { variant: "shorter", labelKey: "aiTools.rewriteShorter", Icon: Minimize2Icon },
  { variant: "longer", labelKey: "aiTools.rewriteLonger", Icon: Maximize2Icon },
  { variant: "clearer", labelKey: "aiTools.rewriteClearer", Icon: LightbulbIcon },
  { variant: "formal", labelKey: "aiTools.rewriteFormal", Icon: BriefcaseIcon },
  { variant: "casual", labelKey: "aiTools.rewriteCasual", Icon: CoffeeIcon },
];

export interface WritingToolsPopoverProps {
  selectedText: string;
  triggerClassName?: string;
  onOpenChange?: (open: boolean) => void;
  onRewrite?: RewriteHandler;
  onProofread?: ProofreadHandler;
  /** True when the host placed the text; the popover then closes. */
  onCommit: (text: string) => boolean;
}

const rowClass =
  "flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:bg-accent focus-visible:outline-none";

export function WritingToolsPopover({
  selectedText,
  triggerClassName,
  onOpenChange,
  onRewrite,
  onProofread,
  onCommit,
}: WritingToolsPopoverProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [action, setAction] = useState<WritingToolsAction | null>(null);
  const [pending, setPending] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  // The current request's controller: the token by which late callbacks are recognised.
  const controllerRef = useRef<AbortController | null>(null);

  const toMenu = useCallback(() => {
    setAction(null);
    setResult(null);
    setPending(false);
  }, []);

  const abortCurrent = useCallback(() => {
    controllerRef.current?.abort();
    controllerRef.current = null;
  }, []);

  useEffect(() => abortCurrent, [abortCurrent]);

  const run = useCallback(
    async (next: WritingToolsAction) => {
      if (next.kind === "rewrite" ? !onRewrite : !onProofread) return;
      abortCurrent();
      const controller = new AbortController();
      controllerRef.current = controller;
      const current = () => controllerRef.current === controller;
      setAction(next);
      setResult("");
      setPending(true);
      const onChunk = (text: string) => {
        if (current()) setResult(text);
      };
      try {
        const text =
          next.kind === "rewrite"
            ? (await onRewrite!(selectedText, next.variant, onChunk, controller.signal)).rewrittenText
            : (await onProofread!(selectedText, onChunk, controller.signal)).correctedText;
        if (current()) setResult(text);
      } catch (error) {
        if (controller.signal.aborted) return;
        log.warn("Writing tools request failed", error);
        toast.error(t("aiTools.requestFailed"));
        if (current()) toMenu();
      } finally {
        if (current()) setPending(false);
      }
    },
    [abortCurrent, onProofread, onRewrite, selectedText, t, toMenu],
  );

  const handleOpenChange = (next: boolean) => {
    abortCurrent();
    toMenu();
    setOpen(next);
    onOpenChange?.(next);
  };

  const accept = () => {
    if (result === null) return;
    if (onCommit(result)) handleOpenChange(false);
  };

  const view = pending ? "working" : result !== null ? "result" : "menu";
  const preview = (text: string) => (
    <div
      data-testid="writing-tools-preview"
      className="max-h-72 overflow-y-auto rounded-md bg-muted/50 p-2 text-xs leading-relaxed break-words whitespace-pre-wrap"
    >
      {text}
    </div>
  );

  return (
    <Popover open={open} onOpenChange={handleOpenChange}>
      <PopoverTrigger>
        <button
          type="button"
          className={cn("inline-flex items-center gap-1", triggerClassName)}
          onMouseDown={(e) => e.preventDefault()}
        >
          <WandSparklesIcon className="size-4" aria-hidden="true" />
          <span>{t("aiTools.writingTools")}</span>
          <ChevronDownIcon className="size-3" aria-hidden="true" />
        </button>
      </PopoverTrigger>
      <PopoverContent
        side="bottom"
        align="start"
        sideOffset={4}
        data-testid="writing-tools"
        data-view={view}
        className={cn("p-1.5", view === "menu" ? "w-64" : "w-80 p-3")}
      >
        {view === "menu" && (
          <div role="menu" aria-label={t("aiTools.writingTools")} className="flex flex-col">
            {onProofread && (
              <button
                type="button"
                role="menuitem"
                className={rowClass}
                onClick={() => void run({ kind: "proofread" })}
              >
                <SpellCheckIcon className="size-4 shrink-0" aria-hidden="true" />
                <span className="flex flex-col">
                  <span>{t("aiTools.proofread")}</span>
                  <span className="text-xs text-muted-foreground">{t("aiTools.proofreadDescription")}</span>
                </span>
              </button>
            )}
            {onProofread && onRewrite && <div role="separator" className="my-1 h-px bg-border" />}
            {onRewrite && (
              <>
                <div className="px-2 pt-1 pb-0.5 text-xs font-medium tracking-wide text-muted-foreground uppercase">
                  {t("aiTools.rewrite")}
                </div>
                {rewriteVariants.map(({ variant, labelKey, Icon }) => (
                  <button
                    key={variant}
                    type="button"
                    role="menuitem"
                    className={rowClass}
                    onClick={() => void run({ kind: "rewrite", variant })}
                  >
                    <Icon className="size-4 shrink-0" aria-hidden="true" />
                    <span>{t(labelKey)}</span>
                  </button>
                ))}
              </>
            )}
          </div>
        )}
        {view === "working" && (
          <div className="flex flex-col gap-2">
            {result ? preview(result) : null}
            <p role="status" className="flex items-center gap-2 text-sm text-muted-foreground">
              <Loader2Icon className="size-4 motion-safe:animate-spin" aria-hidden="true" />
              {action?.kind === "proofread" ? t("aiTools.proofreading") : t("aiTools.rewriting")}
            </p>
          </div>
        )}
        {view === "result" && (
          <div className="flex flex-col gap-2">
            {preview(result ?? "")}
            <span role="status" className="sr-only">
              {t("aiTools.resultReady")}
            </span>
            <div className="flex items-center gap-2">
              <Button size="sm" className="flex-1" onClick={accept}>
                <CheckIcon aria-hidden="true" />
                {t("aiTools.accept")}
              </Button>
              <Button size="sm" variant="outline" onClick={() => action && void run(action)}>
                <RefreshCwIcon aria-hidden="true" />
                {t("aiTools.regenerate")}
              </Button>
              <Button size="sm" variant="ghost" onClick={toMenu}>
                {t("common.cancel")}
              </Button>
            </div>
          </div>
        )}
      </PopoverContent>
    </Popover>
  );
}
