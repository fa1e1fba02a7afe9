// The caption editor's formatting strip: history, bold and italic, two
// heading levels, lists, code and math.
import type { ComponentType } from "react";
import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import {
  BoldIcon,
  CodeIcon,
  Heading2Icon,
  Heading3Icon,
  ItalicIcon,
  ListIcon,
  ListOrderedIcon,
  Redo2Icon,
  SigmaIcon,
  Undo2Icon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";

export const FOCUS_RING =
  "outline-none focus-visible:ring-2 focus-visible:ring-ring/50 focus-visible:ring-offset-1 focus-visible:ring-offset-background";

export interface CaptionToolbarButtonProps {
  icon: ComponentType<{ className?: string; "aria-hidden"?: boolean }>;
  label: string;
  isActive?: boolean;
  disabled?: boolean;
  opensDialog?: boolean;
  onClick: () => void;
}

export function CaptionToolbarButton({
  icon: Icon,
  label,
  isActive,
  disabled,
  opensDialog,
  onClick,
}: CaptionToolbarButtonProps) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <button
          type="button"
          aria-label={label}
          aria-pressed={isActive === undefined ? undefined : isActive}
          aria-haspopup={opensDialog ? "dialog" : undefined}
          disabled={disabled}
          // Keeps the editor's focus and selection for the command.
          onMouseDown={(e) => e.preventDefault()}
          onClick={onClick}
          className={cn(
            "inline-flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-muted hover:text-foreground",
            isActive && "bg-primary/15 text-primary",
            disabled && "cursor-not-allowed opacity-40",
            FOCUS_RING,
          )}
        >
          <Icon className="size-4" aria-hidden />
        </button>
      </TooltipTrigger>
      <TooltipContent side="bottom" sideOffset={4}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

export const CaptionToolbarSeparator = () => <span aria-hidden="true" className="mx-1 h-5 w-px bg-border" />;

export function CaptionToolbar({ editor, onInsertMath }: { editor: Editor; onInsertMath: () => void }) {
  const { t } = useTranslation();
  const active = useEditorState({
    editor,
    selector: ({ editor: ed }) => ({
      bold: ed.isActive("bold"),
      italic: ed.isActive("italic"),
      h2: ed.isActive("heading", { level: 2 }),
      h3: ed.isActive("heading", { level: 3 }),
      bullet: ed.isActive("bulletList"),
      ordered: ed.isActive("orderedList"),
      code: ed.isActive("codeBlock"),
    }),
  });
  const run = (command: (chain: ReturnType<Editor["chain"]>) => ReturnType<Editor["chain"]>) => () =>
    void command(editor.chain().focus()).run();
  return (
    <TooltipProvider delayDuration={400}>
      <div
        role="toolbar"
        aria-label={t("captioner.formattingToolbarLabel")}
        className="flex flex-wrap items-center gap-0.5 border-b border-border px-2 py-1"
      >
        <CaptionToolbarButton icon={Undo2Icon} label={t("captioner.undoShortcut")} onClick={run((c) => c.undo())} />
        <CaptionToolbarButton icon={Redo2Icon} label={t("captioner.redoShortcut")} onClick={run((c) => c.redo())} />
        <CaptionToolbarSeparator />
        <CaptionToolbarButton
          icon={BoldIcon}
          label={t("captioner.boldShortcut")}
          isActive={active.bold}
          onClick={run((c) => c.toggleBold())}
        />
        <CaptionToolbarButton
          icon={ItalicIcon}
          label={t("captioner.italicShortcut")}
          isActive={active.italic}
          onClick={run((c) => c.toggleItalic())}
        />
        <CaptionToolbarSeparator />
        <CaptionToolbarButton
          icon={Heading2Icon}
          label={t("editor.heading2")}
          isActive={active.h2}
          onClick={run((c) => c.toggleHeading({ level: 2 }))}
        />
        <CaptionToolbarButton
          icon={Heading3Icon}
          label={t("editor.heading3")}
          isActive={active.h3}
          onClick={run((c) => c.toggleHeading({ level: 3 }))}
        />
        <CaptionToolbarSeparator />
        <CaptionToolbarButton
          icon={ListIcon}
          label={t("editor.bulletList")}
          isActive={active.bullet}
          onClick={run((c) => c.toggleBulletList())}
        />
        <CaptionToolbarButton
          icon={ListOrderedIcon}
          label={t("editor.numberedList")}
          isActive={active.ordered}
          onClick={run((c) => c.toggleOrderedList())}
        />
        <CaptionToolbarSeparator />
        <CaptionToolbarButton
          icon={CodeIcon}
          label={t("editor.codeBlock")}
          isActive={active.code}
          onClick={run((c) => c.toggleCodeBlock())}
        />
        <CaptionToolbarButton icon={SigmaIcon} label={t("editor.insertMath")} opensDialog onClick={onInsertMath} />
      </div>
    </TooltipProvider>
  );
}
