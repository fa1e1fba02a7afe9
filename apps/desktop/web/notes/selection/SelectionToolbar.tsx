// The floating bar over text selected in a study surface of the host's container:
// define, simplify, writing tools, read aloud, copy, add to notes and add a bookmark.
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ComponentType,
  type KeyboardEvent,
  type RefObject,
} from "react";
import { BookmarkPlusIcon, CopyIcon, NotebookPenIcon, SearchIcon, SparklesIcon, Volume2Icon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { toast } from "@shell/feedback/Toaster";
import { createLogger } from "@shell/lib/logger";
import { cn } from "@shell/lib/cn";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { escapeHtml } from "@shell/lib/escapeHtml";
import type { DefineResult, ProofreadHandler, RewriteHandler, TextChunkHandler } from "../ai/aiTextApi";
import { defineView } from "../ai/defineView";
import { WritingToolsPopover } from "../writingTools/WritingToolsPopover";
import { SelectionAiDialog, type SelectionAiResult } from "./SelectionAiDialog";
import {
  isSelectionSurface,
  selectionActionsFor,
  selectionKind,
  tryAddToNotes,
  type SelectionSurface,
} from "./selection";

const log = createLogger("SelectionToolbar");

const HIDE_DELAY_MS = 200;
const ABOVE_SELECTION_PX = 44;
const EDGE_PX = 8;

export interface SelectionToolbarProps {
  containerRef: RefObject<HTMLElement | null>;
  onAddToNotes?: (html: string) => boolean;
  addToNotesDisabled?: boolean;
  onBookmark?: () => void;
  onDefine?: (text: string, signal: AbortSignal) => Promise<DefineResult>;
  onSimplify?: (text: string, onChunk: TextChunkHandler, signal: AbortSignal) => Promise<{ simplifiedText: string }>;
  onRewrite?: RewriteHandler;
  onProofread?: ProofreadHandler;
  onReplaceSelection?: (text: string) => void;
  handleReadAloud?: (text: string) => void;
}

interface Position {
  top: number;
  left: number;
}

interface DialogState {
  open: boolean;
  processing: boolean;
  streaming: boolean;
  result: SelectionAiResult | null;
}

const CLOSED_DIALOG: DialogState = { open: false, processing: false, streaming: false, result: null };

type RangeKey = readonly [Node, number, Node, number];
const rangeKey = (r: Range): RangeKey => [r.startContainer, r.startOffset, r.endContainer, r.endOffset];
const sameRange = (a: RangeKey | null, b: RangeKey) => a !== null && a.every((v, i) => v === b[i]);

const buttonClass =
  "inline-flex h-8 items-center gap-1.5 rounded-md px-2 text-sm font-medium text-foreground hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none";

type IconType = ComponentType<{ className?: string; "aria-hidden"?: boolean | "true" }>;

function BarButton({
  icon: Icon,
  label,
  showLabel,
  dimmed,
  onClick,
}: {
  icon: IconType;
  label: string;
  showLabel?: boolean;
  dimmed?: boolean;
  onClick: () => void;
}) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <button
          type="button"
          aria-label={showLabel ? undefined : label}
          className={cn(
            buttonClass,
            !showLabel && "w-8 justify-center px-0",
            dimmed && "opacity-40 hover:bg-transparent",
          )}
          onClick={onClick}
        >
          <Icon className="size-4" aria-hidden="true" />
          {showLabel && <span>{label}</span>}
        </button>
      </TooltipTrigger>
      <TooltipContent side="top" sideOffset={4}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

export function SelectionToolbar(props: SelectionToolbarProps) {
  const {
    containerRef,
    onAddToNotes,
    addToNotesDisabled,
    onBookmark,
    onDefine,
    onSimplify,
    onRewrite,
    onProofread,
    onReplaceSelection,
    handleReadAloud,
  } = props;
  const { t } = useTranslation();
  const [text, setText] = useState("");
  const [surface, setSurface] = useState<SelectionSurface | null>(null);
  const [position, setPosition] = useState<Position | null>(null);
  // Where the selection wants the bar, before the edges clamp it.
  const wanted = useRef<Position | null>(null);
  const [writingToolsOpen, setWritingToolsOpen] = useState(false);
  const [dialog, setDialog] = useState<DialogState>(CLOSED_DIALOG);

  const toolbarRef = useRef<HTMLDivElement | null>(null);
  const dialogRef = useRef<HTMLDivElement | null>(null);
  const hideTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const writingToolsOpenRef = useRef(false);
  const focusBefore = useRef<HTMLElement | null>(null);
  const controllerRef = useRef<AbortController | null>(null);
  // The selection that Escape dismissed: giving the focus back re-reports it, which must not reopen the bar.
  const dismissed = useRef<RangeKey | null>(null);

  const visible = text !== "" && surface !== null && position !== null;

  const cancelHide = () => {
    if (hideTimer.current !== null) clearTimeout(hideTimer.current);
    hideTimer.current = null;
  };

  const hide = useCallback(() => {
    wanted.current = null;
    setPosition(null);
    setText("");
    setSurface(null);
    writingToolsOpenRef.current = false;
    setWritingToolsOpen(false);
  }, []);

  const clearSelectionAndHide = useCallback(() => {
    document.getSelection()?.removeAllRanges();
    hide();
  }, [hide]);

  const abortRequest = useCallback(() => {
    controllerRef.current?.abort();
    controllerRef.current = null;
  }, []);

  // Following the document's selection.
  useEffect(() => {
    const holds = () => {
      if (writingToolsOpenRef.current) return true;
      const active = document.activeElement;
      return !!active && (!!toolbarRef.current?.contains(active) || !!dialogRef.current?.contains(active));
    };
    const onSelectionChange = () => {
      const selection = document.getSelection();
      if (!selection || selection.isCollapsed || selection.rangeCount === 0) {
        dismissed.current = null;
        cancelHide();
        hideTimer.current = setTimeout(() => {
          hideTimer.current = null;
          if (!holds()) hide();
        }, HIDE_DELAY_MS);
        return;
      }
      const selected = selection.toString().trim();
      if (selected === "") {
        if (!holds()) hide();
        return;
      }
      const container = containerRef.current;
      if (!container) return;
      const range = selection.getRangeAt(0);
      const ancestor = range.commonAncestorContainer;
      if (!container.contains(ancestor)) return;
      const start = ancestor.nodeType === Node.ELEMENT_NODE ? (ancestor as Element) : ancestor.parentElement;
      const marked = start?.closest("[data-surface]");
      const found = marked?.getAttribute("data-surface");
      // A mark outside the container does not count.
      if (!marked || !container.contains(marked) || !isSelectionSurface(found)) {
        if (!holds()) hide();
        return;
      }
      const key = rangeKey(range);
      if (sameRange(dismissed.current, key)) return;
      dismissed.current = null;
      cancelHide();
      const box = range.getBoundingClientRect();
      const frame = container.getBoundingClientRect();
      setText(selected);
      setSurface(found);
      const raw = { top: box.top - frame.top - ABOVE_SELECTION_PX, left: box.left - frame.left + box.width / 2 };
      wanted.current = raw;
      setPosition(raw);
    };
    document.addEventListener("selectionchange", onSelectionChange);
    // The bar loads on its own: a selection made before it came is shown now.
    const current = document.getSelection();
    if (current && !current.isCollapsed && current.rangeCount > 0) onSelectionChange();
    return () => {
      document.removeEventListener("selectionchange", onSelectionChange);
      cancelHide();
    };
  }, [containerRef, hide]);

  useEffect(() => abortRequest, [abortRequest]);

  // The dialog lives only while the bar does.
  useEffect(() => {
    if (visible) return;
    abortRequest();
    setDialog(CLOSED_DIALOG);
  }, [visible, abortRequest]);

  // Kept inside the container's left, right and top edges before the screen is painted.
  const clamp = useCallback(() => {
    const bar = toolbarRef.current;
    const container = containerRef.current;
    const raw = wanted.current;
    if (!raw || !bar || !container) return;
    const half = bar.offsetWidth / 2;
    const min = half + EDGE_PX;
    const max = Math.max(min, container.clientWidth - half - EDGE_PX);
    const left = Math.min(Math.max(raw.left, min), max);
    const top = Math.max(raw.top, EDGE_PX);
    setPosition((p) => (p && p.left === left && p.top === top ? p : { top, left }));
  }, [containerRef]);
  useLayoutEffect(() => {
    if (position) clamp();
  }, [position, clamp]);
  // The bar's width can change after it shows (a late font, a button that comes or goes).
  useEffect(() => {
    const bar = toolbarRef.current;
    if (!visible || !bar || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => clamp());
    observer.observe(bar);
    return () => observer.disconnect();
  }, [visible, clamp]);

  // Ctrl+\ (or Meta+\) moves the focus into the bar.
  useEffect(() => {
    if (!visible) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "\\" || !(event.ctrlKey || event.metaKey)) return;
      event.preventDefault();
      const active = document.activeElement;
      focusBefore.current = active instanceof HTMLElement ? active : null;
      toolbarRef.current?.querySelector<HTMLButtonElement>("button")?.focus();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [visible]);

  // React passes on events from the writing tools' layer, which is not part of the bar.
  const fromBar = (event: { target: EventTarget }) =>
    !!toolbarRef.current && toolbarRef.current.contains(event.target as Node);

  const onToolbarKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (!fromBar(event)) return;
    const buttons = [...(toolbarRef.current?.querySelectorAll<HTMLButtonElement>("button") ?? [])];
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const move = (step: number) => {
      event.preventDefault();
      if (buttons.length === 0) return;
      buttons[(at + step + buttons.length) % buttons.length]?.focus();
    };
    if (event.key === "Escape") {
      event.preventDefault();
      const selection = document.getSelection();
      dismissed.current = selection && selection.rangeCount > 0 ? rangeKey(selection.getRangeAt(0)) : null;
      hide();
      const back = focusBefore.current;
      focusBefore.current = null;
      back?.focus();
    } else if (event.key === "ArrowRight" || (event.key === "Tab" && !event.shiftKey)) move(at < 0 ? 0 : 1);
    else if (event.key === "ArrowLeft" || (event.key === "Tab" && event.shiftKey)) move(at < 0 ? 0 : -1);
  };

  const notesTarget = { onAddToNotes, addToNotesDisabled };
  const addParagraph = (value: string) => tryAddToNotes(`<p>${escapeHtml(value)}</p>`, notesTarget, t);
  const copy = (value: string) => {
    void navigator.clipboard?.writeText(value).catch((error: unknown) => log.warn("Copy failed", error));
    toast.success(t("session.copiedToClipboard"));
  };

  /**
   * One define or simplify request in the dialog. `work` answers the result to show; every
   * update it makes goes through `update`, which acts only while this request is current.
   */
  const runDialogRequest = (
    streaming: boolean,
    failureMessage: string,
    work: (signal: AbortSignal, update: (change: Partial<DialogState>) => void) => Promise<SelectionAiResult>,
  ) => {
    abortRequest();
    const controller = new AbortController();
    controllerRef.current = controller;
    const current = () => controllerRef.current === controller;
    const update = (change: Partial<DialogState>) => {
      if (current()) setDialog((d) => ({ ...d, ...change }));
    };
    setDialog({ open: true, processing: true, streaming, result: null });
    void (async () => {
      try {
        update({ result: await work(controller.signal, update) });
      } catch (error) {
        if (controller.signal.aborted) return;
        log.warn(failureMessage, error);
        toast.error(t("aiTools.requestFailed"));
        if (current()) {
          controllerRef.current = null;
          setDialog(CLOSED_DIALOG);
        }
      } finally {
        update({ processing: false, streaming: false });
      }
    })();
  };

  const startDefine = () => {
    if (!onDefine) return;
    runDialogRequest(false, "Failed to define selected text", async (signal) => {
      const view = defineView(await onDefine(text, signal));
      if (!view) throw new Error("The definition is not an object");
      return { type: "define", data: view };
    });
  };

  const startSimplify = () => {
    if (!onSimplify) return;
    runDialogRequest(true, "Failed to simplify selected text", async (signal, update) => {
      const answer = await onSimplify(
        text,
        (soFar) => update({ processing: false, result: { type: "simplify", data: { simplifiedText: soFar } } }),
        signal,
      );
      return { type: "simplify", data: answer };
    });
  };

  const closeDialog = () => {
    abortRequest();
    setDialog(CLOSED_DIALOG);
  };

  const replacesOnNotes = surface === "personal-notes" && !!onReplaceSelection;

  const commitWritingTools = (value: string): boolean => {
    if (replacesOnNotes) {
      onReplaceSelection!(value);
      clearSelectionAndHide();
      return true;
    }
    if (addParagraph(value)) {
      clearSelectionAndHide();
      return true;
    }
    return false;
  };

  const acceptSimplified = () => {
    if (dialog.result?.type !== "simplify") return;
    const value = dialog.result.data.simplifiedText;
    if (replacesOnNotes) {
      onReplaceSelection!(value);
      closeDialog();
    } else if (addParagraph(value)) closeDialog();
  };

  const addDefinition = () => {
    if (dialog.result?.type !== "define") return;
    const { type, senses } = dialog.result.data;
    const heading = type !== null ? `<p><strong>${escapeHtml(type)}</strong></p>` : "";
    tryAddToNotes(`${heading}<ol>${senses.map((s) => `<li>${escapeHtml(s)}</li>`).join("")}</ol>`, notesTarget, t);
  };

  if (!visible || !surface) return null;
  const actions = selectionActionsFor(surface, selectionKind(text));
  const showDefine = actions.define && !!onDefine;
  const showSimplify = actions.simplify && !!onSimplify;
  const showWritingTools = actions.writingTools && !!(onRewrite || onProofread);
  const showRead = actions.readAloud && !!handleReadAloud;
  const showAddToNotes = actions.addToNotes && !!onAddToNotes;
  const addToNotesLabel = addToNotesDisabled ? t("session.openNotesFirst") : t("session.addToNotes");

  return (
    <TooltipProvider delayDuration={300}>
      <div
        ref={toolbarRef}
        role="toolbar"
        aria-label={t("session.textSelectionToolbar")}
        data-testid="selection-toolbar"
        data-surface-kind={surface}
        data-writing-tools={writingToolsOpen ? "open" : "closed"}
        className="absolute z-50 flex -translate-x-1/2 items-center gap-0.5 rounded-lg border border-border bg-popover p-1 text-popover-foreground shadow-xl"
        style={{ top: position.top, left: position.left }}
        onMouseDown={(e) => {
          if (fromBar(e)) e.preventDefault();
        }}
        onKeyDown={onToolbarKeyDown}
      >
        {showDefine && <BarButton icon={SearchIcon} label={t("aiTools.define")} showLabel onClick={startDefine} />}
        {showSimplify && (
          <BarButton icon={SparklesIcon} label={t("aiTools.simplify")} showLabel onClick={startSimplify} />
        )}
        {showWritingTools && (
          <WritingToolsPopover
            selectedText={text}
            triggerClassName={buttonClass}
            onOpenChange={(open) => {
              writingToolsOpenRef.current = open;
              setWritingToolsOpen(open);
            }}
            onRewrite={onRewrite}
            onProofread={onProofread}
            onCommit={commitWritingTools}
          />
        )}
        {showRead && (
          <BarButton
            icon={Volume2Icon}
            label={t("session.readAloud")}
            showLabel
            onClick={() => handleReadAloud!(text)}
          />
        )}
        {(showDefine || showSimplify || showWritingTools || showRead) && (
          <div role="separator" aria-orientation="vertical" className="mx-1 h-5 w-px bg-border" />
        )}
        <BarButton
          icon={CopyIcon}
          label={t("session.copyBookmarkText")}
          onClick={() => {
            copy(text);
            clearSelectionAndHide();
          }}
        />
        {showAddToNotes && (
          <BarButton
            icon={NotebookPenIcon}
            label={addToNotesLabel}
            dimmed={addToNotesDisabled}
            onClick={() => {
              if (addParagraph(text)) clearSelectionAndHide();
            }}
          />
        )}
        {actions.bookmark && onBookmark && (
          <BarButton
            icon={BookmarkPlusIcon}
            label={t("session.addBookmark")}
            onClick={() => {
              onBookmark();
              clearSelectionAndHide();
            }}
          />
        )}
      </div>
      <SelectionAiDialog
        {...dialog}
        contentRef={dialogRef}
        onClose={closeDialog}
        onRegenerate={() => (dialog.result?.type === "define" ? startDefine() : startSimplify())}
        onCopy={copy}
        onAddDefinition={onAddToNotes ? addDefinition : undefined}
        onAccept={onReplaceSelection || onAddToNotes ? acceptSimplified : undefined}
      />
    </TooltipProvider>
  );
}
