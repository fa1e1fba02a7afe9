// The caption text as every participant of a live session sees it: bound to
// the shared captions, editable with a toolbar and math for the captioner,
// read-only elsewhere, with the live partial line under the committed text.
import { useEffect, useImperativeHandle, useMemo, useRef, type CSSProperties, type Ref } from "react";
import { EditorContent, useEditor } from "@tiptap/react";
import type { Editor } from "@tiptap/core";
import type * as Y from "yjs";
import { cn } from "@shell/lib/cn";
import { useTranslation } from "@shell/i18n";
import {
  MathInputDialog,
  useHoldsUnknownContent,
  useMathDialog,
  type CaptionEditorHandle as ExportHandle,
} from "../../../notes";
import { CAPTION_SIZE_PROPERTY, captionSizeOf, type CaptionSizeClass } from "../../../media/captions/captionVocabulary";
import { captionEditorExtensions } from "./captionEditorExtensions";
import { appendCaptionText } from "./appendText";
import { CaptionToolbar } from "./CaptionToolbar";
import "./captionEditor.css";

export interface CaptionEditorHandle extends ExportHandle {
  appendText(text: string): void;
  undo(): void;
  redo(): void;
  getText(): string;
  getHTML(): string;
  scrollToBottom(): void;
}

export interface CaptionEditorProps {
  ydoc: Y.Doc;
  editable?: boolean;
  onUpdate?: () => void;
  className?: string;
  style?: CSSProperties;
  partialText?: string;
  fontSize?: CaptionSizeClass;
  ref?: Ref<CaptionEditorHandle | null>;
}

export const EDITABLE_LABEL = "Caption transcript — editable";
export const READ_ONLY_LABEL = "Caption transcript";

function contentAttributes(editable: boolean) {
  return {
    "aria-label": editable ? EDITABLE_LABEL : READ_ONLY_LABEL,
    spellcheck: editable ? "true" : "false",
    class: "caption-editor-content",
  };
}

/** A handle over one editor; calls before the editor exists are harmless. */
export function captionEditorHandle(
  getEditor: () => Editor | null,
  getScrollArea: () => HTMLElement | null,
): CaptionEditorHandle {
  const live = () => {
    const ed = getEditor();
    return ed && !ed.isDestroyed ? ed : null;
  };
  return {
    appendText: (text) => appendCaptionText(live(), text),
    undo: () => void live()?.commands.undo(),
    redo: () => void live()?.commands.redo(),
    getText: () => live()?.getText({ blockSeparator: "\n" }) ?? "",
    getHTML: () => live()?.getHTML() ?? "",
    scrollToBottom: () => {
      const area = getScrollArea();
      if (area && typeof area.scrollTo === "function") area.scrollTo({ top: area.scrollHeight, behavior: "smooth" });
    },
  };
}

export function CaptionEditor({
  ydoc,
  editable = true,
  onUpdate,
  className,
  style,
  partialText,
  fontSize,
  ref,
}: CaptionEditorProps) {
  const editorRef = useRef<Editor | null>(null);
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const { mathDialog, closeMathDialog, handleEditMath, handleInsertMath, handleMathSubmit } = useMathDialog(editorRef);
  const editMath = useRef(handleEditMath);
  editMath.current = handleEditMath;
  const updateRef = useRef(onUpdate);
  updateRef.current = onUpdate;
  const initiallyEditable = useRef(editable);

  const extensions = useMemo(() => captionEditorExtensions(ydoc, (req) => editMath.current(req)), [ydoc]);
  const editor = useEditor(
    {
      extensions,
      editable: initiallyEditable.current,
      autofocus: initiallyEditable.current ? "end" : false,
      immediatelyRender: true,
      shouldRerenderOnTransaction: false,
      editorProps: { attributes: contentAttributes(initiallyEditable.current) },
      onUpdate: () => updateRef.current?.(),
    },
    [extensions],
  );
  editorRef.current = editor;
  const holdsUnknown = useHoldsUnknownContent(editor);
  const { t } = useTranslation();

  useEffect(() => {
    if (!editor || editor.isDestroyed || editor.isEditable === editable) return;
    editor.setOptions({ editorProps: { attributes: contentAttributes(editable) } });
    editor.setEditable(editable);
    updateRef.current?.();
  }, [editor, editable]);

  useImperativeHandle(
    ref,
    () =>
      captionEditorHandle(
        () => editor,
        () => scrollRef.current,
      ),
    [editor],
  );

  const surfaceStyle = useMemo<CSSProperties>(
    () => ({ ...style, ...(fontSize ? { [CAPTION_SIZE_PROPERTY]: captionSizeOf(fontSize) } : {}) }),
    [style, fontSize],
  );

  return (
    <div className={cn("caption-surface flex min-h-0 flex-col", className)} style={surfaceStyle}>
      {editable && editor && <CaptionToolbar editor={editor} onInsertMath={handleInsertMath} />}
      {editable && holdsUnknown && (
        <p role="status" data-testid="unknown-content" className="border-b border-border bg-muted/40 px-4 py-2 text-xs">
          {t("captioner.unknownContentPaused")}
        </p>
      )}
      <div ref={scrollRef} className="min-h-0 flex-1 overflow-y-auto px-4 py-3">
        <EditorContent editor={editor} />
        {partialText ? (
          <p aria-hidden="true" className="caption-partial">
            {partialText}
          </p>
        ) : null}
      </div>
      {editable && (
        <MathInputDialog
          open={mathDialog !== null}
          mode={mathDialog?.mode ?? "insert"}
          kind={mathDialog?.mode === "edit" ? mathDialog.request.kind : "inline"}
          initialLatex={mathDialog?.initialLatex ?? ""}
          onOpenChange={(open) => {
            if (!open) closeMathDialog();
          }}
          onSubmit={handleMathSubmit}
        />
      )}
    </div>
  );
}
