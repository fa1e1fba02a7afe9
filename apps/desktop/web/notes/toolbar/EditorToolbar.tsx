// The formatting bar above the note: a simple set always, an advanced set on
// request, the zoom of this editor page and the connection status.
import { useRef, useState } from "react";
import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import {
  AlignCenterIcon,
  AlignJustifyIcon,
  AlignLeftIcon,
  AlignRightIcon,
  BoldIcon,
  CodeXmlIcon,
  HighlighterIcon,
  ImageIcon,
  ItalicIcon,
  Link2Icon,
  ListChecksIcon,
  ListIcon,
  ListOrderedIcon,
  MinusIcon,
  PaletteIcon,
  QuoteIcon,
  Redo2Icon,
  SigmaIcon,
  SlidersHorizontalIcon,
  StrikethroughIcon,
  SubscriptIcon,
  SuperscriptIcon,
  UnderlineIcon,
  Undo2Icon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { toast } from "@shell/feedback/Toaster";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { convertHeicIfNeeded, isHeicFile } from "@shell/lib/heic";
import type { CollabStatus } from "../collab/connection";
import { ToolbarButton, ToolbarSeparator } from "./ToolbarButton";
import { ToolbarDropdown } from "./ToolbarDropdown";
import { LinkInput } from "./LinkInput";
import {
  editorFontSizes,
  editorHighlightColours,
  editorTextColours,
  editorZoomSteps,
  shownFontSize,
  shownHeading,
  type PaletteEntry,
} from "./palettes";

export const IMAGE_ACCEPT = "image/*,.heic,.heif";

export interface EditorToolbarProps {
  editor: Editor | null;
  zoom: number;
  onZoomChange(zoom: number): void;
  collabStatus?: CollabStatus;
  onInsertMath(): void;
  isExtraSmallViewport?: boolean;
  stickySimpleToolbar?: boolean;
}

const STATUS = {
  connected: { dot: "bg-status-success", label: "Synced", tip: "Real-time sync active" },
  connecting: {
    dot: "bg-status-warning motion-safe:animate-pulse",
    label: "Connecting...",
    tip: "Connecting to collaboration server",
  },
  disconnected: { dot: "bg-status-error", label: "Offline", tip: "Not connected - changes saved locally" },
} as const;

export function readFileAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("unreadable"));
    reader.onerror = () => reject(reader.error ?? new Error("unreadable"));
    reader.readAsDataURL(file);
  });
}

/** Converts, reads and inserts one chosen picture; failures insert nothing. */
export async function insertPictureFile(editor: Editor, file: File, t: (key: string) => string): Promise<boolean> {
  let chosen = file;
  if (isHeicFile(file)) {
    const id = toast.loading(t("toast.convertingPhoto"));
    try {
      chosen = await convertHeicIfNeeded(file);
    } catch {
      toast.dismiss(id);
      toast.error(t("toast.heicConversionFailed"));
      return false;
    }
    toast.dismiss(id);
  }
  let src: string;
  try {
    src = await readFileAsDataUrl(chosen);
  } catch {
    return false;
  }
  if (editor.isDestroyed) return false;
  return editor.chain().focus().setImage({ src, alt: "" }).run();
}

function Palette({
  entries,
  label,
  named,
  removeLabel,
  onPick,
  onRemove,
  icon,
  isActive,
}: {
  entries: readonly PaletteEntry[];
  label: string;
  named: (colour: string) => string;
  removeLabel: string;
  onPick(value: string): void;
  onRemove(): void;
  icon: typeof PaletteIcon;
  isActive?: boolean;
}) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const swatch = (name: string, onClick: () => void, fill?: string) => (
    <Tooltip key={name}>
      <TooltipTrigger asChild>
        <button
          type="button"
          aria-label={name}
          onClick={() => {
            onClick();
            setOpen(false);
          }}
          className="flex size-7 items-center justify-center rounded-full border border-border text-xs focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
          style={fill ? { backgroundColor: fill } : undefined}
        >
          {fill ? null : "✕"}
        </button>
      </TooltipTrigger>
      <TooltipContent side="bottom" sideOffset={4}>
        {name.includes(": ") ? name.slice(name.indexOf(": ") + 2) : name}
      </TooltipContent>
    </Tooltip>
  );
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger>
        <span className="inline-flex">
          <ToolbarButton icon={icon} label={label} isActive={isActive} onClick={() => setOpen((v) => !v)} />
        </span>
      </PopoverTrigger>
      <PopoverContent
        side="bottom"
        align="start"
        sideOffset={4}
        className="grid w-auto grid-cols-[repeat(6,28px)] gap-1.5 p-3"
      >
        {entries.map((e) => swatch(named(t(e.labelKey)), () => onPick(e.value), e.value))}
        {swatch(removeLabel, onRemove)}
      </PopoverContent>
    </Popover>
  );
}

export function EditorToolbar(props: EditorToolbarProps) {
  if (!props.editor) return null;
  return (
    <TooltipProvider delayDuration={400}>
      <Bar {...props} editor={props.editor} />
    </TooltipProvider>
  );
}

function Bar({
  editor,
  zoom,
  onZoomChange,
  collabStatus,
  onInsertMath,
  isExtraSmallViewport = false,
  stickySimpleToolbar = true,
}: EditorToolbarProps & { editor: Editor }) {
  const { t } = useTranslation();
  const [advanced, setAdvanced] = useState(false);
  const [linkOpen, setLinkOpen] = useState(false);
  const fileRef = useRef<HTMLInputElement>(null);
  const s = useEditorState({
    editor,
    selector: ({ editor: e }) => ({
      canUndo: e.can().undo(),
      canRedo: e.can().redo(),
      fontSize: e.getAttributes("textStyle").fontSize as unknown,
      heading: ([1, 2, 3, 4, 5, 6] as const).find((level) => e.isActive("heading", { level })) ?? null,
      bold: e.isActive("bold"),
      italic: e.isActive("italic"),
      underline: e.isActive("underline"),
      strike: e.isActive("strike"),
      bulletList: e.isActive("bulletList"),
      orderedList: e.isActive("orderedList"),
      link: e.isActive("link"),
      highlight: e.isActive("highlight"),
      subscript: e.isActive("subscript"),
      superscript: e.isActive("superscript"),
      align: (["left", "center", "right", "justify"] as const).find((a) => e.isActive({ textAlign: a })) ?? null,
      taskList: e.isActive("taskList"),
      blockquote: e.isActive("blockquote"),
      codeBlock: e.isActive("codeBlock"),
    }),
  });
  const run = () => editor.chain().focus();

  const fontValue = shownFontSize(s.fontSize);
  const headingValue = shownHeading(s.heading);
  const sticky = isExtraSmallViewport && !advanced && stickySimpleToolbar;

  const submitLink = (text: string) => {
    if (text === "") return;
    if (!editor.can().chain().focus().extendMarkRange("link").setLink({ href: text }).run()) return;
    run().extendMarkRange("link").setLink({ href: text }).run();
  };

  const status = collabStatus
    ? STATUS[collabStatus === "connected" || collabStatus === "connecting" ? collabStatus : "disconnected"]
    : null;

  return (
    <section
      aria-label={t("editor.formattingBarLabel")}
      className={cn(
        "flex shrink-0 flex-wrap items-center gap-0.5 rounded-lg border-b border-border bg-surface-sunken px-3 py-1.5",
        sticky ? "sticky top-0 z-10 mx-4 mb-4" : "m-4",
      )}
      data-sticky={sticky || undefined}
    >
      <ToolbarButton
        icon={Undo2Icon}
        label={t("editor.undo")}
        disabled={!s.canUndo}
        onClick={() => run().undo().run()}
      />
      <ToolbarButton
        icon={Redo2Icon}
        label={t("editor.redo")}
        disabled={!s.canRedo}
        onClick={() => run().redo().run()}
      />
      <ToolbarSeparator />
      <span className="px-1 text-xs text-muted-foreground" aria-hidden="true">
        {t("editor.fontSize")}
      </span>
      <ToolbarDropdown
        id="toolbar-font-size"
        label={t("editor.fontSize")}
        value={fontValue}
        options={editorFontSizes.map((n) => ({ label: String(n), value: `${n}pt` }))}
        onChange={(v) => run().setFontSize(v).run()}
      />
      <ToolbarSeparator />
      <ToolbarButton
        icon={BoldIcon}
        label={t("editor.bold")}
        isActive={s.bold}
        onClick={() => run().toggleBold().run()}
      />
      <ToolbarButton
        icon={ItalicIcon}
        label={t("editor.italic")}
        isActive={s.italic}
        onClick={() => run().toggleItalic().run()}
      />
      <ToolbarButton
        icon={UnderlineIcon}
        label={t("editor.underline")}
        isActive={s.underline}
        onClick={() => run().toggleUnderline().run()}
      />
      <ToolbarSeparator />
      <ToolbarButton
        icon={ListIcon}
        label={t("editor.bulletList")}
        isActive={s.bulletList}
        onClick={() => run().toggleBulletList().run()}
      />
      <ToolbarButton
        icon={ListOrderedIcon}
        label={t("editor.numberedList")}
        isActive={s.orderedList}
        onClick={() => run().toggleOrderedList().run()}
      />
      <ToolbarSeparator />
      <LinkInput isOpen={linkOpen} onClose={() => setLinkOpen(false)} onSubmit={submitLink}>
        <ToolbarButton
          icon={Link2Icon}
          label={t("editor.insertLink")}
          isActive={s.link}
          onClick={() => {
            if (editor.isActive("link")) run().extendMarkRange("link").unsetLink().run();
            else setLinkOpen((v) => !v);
          }}
        />
      </LinkInput>
      <ToolbarSeparator />
      <ToolbarButton icon={SigmaIcon} label={t("editor.insertMath")} onClick={onInsertMath} />
      {advanced && (
        <>
          <ToolbarSeparator />
          <span className="px-1 text-xs text-muted-foreground" aria-hidden="true">
            {t("editor.headings")}
          </span>
          <ToolbarDropdown
            id="toolbar-heading"
            label={t("editor.heading")}
            value={headingValue === "Normal" ? t("editor.headingNormal") : headingValue}
            options={[
              { label: t("editor.headingNormal"), value: "paragraph" },
              { label: "H1", value: "1" },
              { label: "H2", value: "2" },
              { label: "H3", value: "3" },
            ]}
            onChange={(v) => {
              if (v === "paragraph") run().setParagraph().run();
              else
                run()
                  .toggleHeading({ level: Number(v) as 1 | 2 | 3 })
                  .run();
            }}
          />
          <ToolbarSeparator />
          <ToolbarButton
            icon={StrikethroughIcon}
            label={t("editor.strikethrough")}
            isActive={s.strike}
            onClick={() => run().toggleStrike().run()}
          />
          <Palette
            icon={HighlighterIcon}
            label={t("editor.highlight")}
            isActive={s.highlight}
            entries={editorHighlightColours}
            named={(colour) => t("editor.highlightColourNamed", { colour })}
            removeLabel={t("editor.removeHighlight")}
            onPick={(color) => {
              if (editor.isActive("highlight", { color })) run().unsetHighlight().run();
              else run().setHighlight({ color }).run();
            }}
            onRemove={() => run().unsetHighlight().run()}
          />
          <Palette
            icon={PaletteIcon}
            label={t("editor.textColour")}
            entries={editorTextColours}
            named={(colour) => t("editor.textColourNamed", { colour })}
            removeLabel={t("editor.removeColour")}
            onPick={(color) => run().setColor(color).run()}
            onRemove={() => run().unsetColor().run()}
          />
          <ToolbarSeparator />
          <ToolbarButton
            icon={SubscriptIcon}
            label={t("editor.subscript")}
            isActive={s.subscript}
            onClick={() => run().toggleSubscript().run()}
          />
          <ToolbarButton
            icon={SuperscriptIcon}
            label={t("editor.superscript")}
            isActive={s.superscript}
            onClick={() => run().toggleSuperscript().run()}
          />
          <ToolbarSeparator />
          <ToolbarButton
            icon={AlignLeftIcon}
            label={t("editor.alignLeft")}
            isActive={s.align === "left"}
            onClick={() => run().setTextAlign("left").run()}
          />
          <ToolbarButton
            icon={AlignCenterIcon}
            label={t("editor.alignCenter")}
            isActive={s.align === "center"}
            onClick={() => run().setTextAlign("center").run()}
          />
          <ToolbarButton
            icon={AlignRightIcon}
            label={t("editor.alignRight")}
            isActive={s.align === "right"}
            onClick={() => run().setTextAlign("right").run()}
          />
          <ToolbarButton
            icon={AlignJustifyIcon}
            label={t("editor.justify")}
            isActive={s.align === "justify"}
            onClick={() => run().setTextAlign("justify").run()}
          />
          <ToolbarSeparator />
          <ToolbarButton
            icon={ListChecksIcon}
            label={t("editor.taskList")}
            isActive={s.taskList}
            onClick={() => run().toggleTaskList().run()}
          />
          <ToolbarButton
            icon={QuoteIcon}
            label={t("editor.blockquote")}
            isActive={s.blockquote}
            onClick={() => run().toggleBlockquote().run()}
          />
          <ToolbarButton
            icon={CodeXmlIcon}
            label={t("editor.codeBlock")}
            isActive={s.codeBlock}
            onClick={() => run().toggleCodeBlock().run()}
          />
          <ToolbarButton
            icon={MinusIcon}
            label={t("editor.horizontalRule")}
            onClick={() => run().setHorizontalRule().run()}
          />
          <ToolbarSeparator />
          <ToolbarButton icon={ImageIcon} label={t("editor.insertImage")} onClick={() => fileRef.current?.click()} />
          <input
            ref={fileRef}
            type="file"
            accept={IMAGE_ACCEPT}
            className="hidden"
            data-testid="toolbar-image-input"
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = "";
              if (file) void insertPictureFile(editor, file, (k) => t(k));
            }}
          />
        </>
      )}
      <div className="flex-1" />
      <ToolbarButton
        icon={SlidersHorizontalIcon}
        label={advanced ? t("editor.simpleToolbar") : t("editor.advancedToolbar")}
        isActive={advanced}
        onClick={() => setAdvanced((v) => !v)}
      />
      <span className="px-1 text-xs text-muted-foreground" aria-hidden="true">
        {t("editor.zoom")}
      </span>
      <ToolbarDropdown
        id="toolbar-zoom"
        label={t("editor.zoom")}
        value={`${zoom}%`}
        options={editorZoomSteps.map((n) => ({ label: `${n}%`, value: String(n) }))}
        onChange={(v) => onZoomChange(Number(v))}
      />
      {status && (
        <Tooltip>
          <TooltipTrigger asChild>
            <span
              className="ml-1 inline-flex items-center gap-1.5"
              data-testid="collab-status"
              data-status={collabStatus}
            >
              <span className={cn("inline-block size-2 rounded-full", status.dot)} aria-hidden="true" />
              <span className="text-xs text-muted-foreground">{status.label}</span>
            </span>
          </TooltipTrigger>
          <TooltipContent side="bottom" sideOffset={4}>
            {status.tip}
          </TooltipContent>
        </Tooltip>
      )}
    </section>
  );
}
