// The captions read-only, bound to the shared caption text, with the partial
// line under it. The guest screen and the review use it; it writes nothing.
import { useImperativeHandle, useMemo, useRef, type CSSProperties, type Ref } from "react";
import { EditorContent, useEditor } from "@tiptap/react";
import { Extension, type Editor, type Extensions } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import Collaboration from "@tiptap/extension-collaboration";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { ySyncPluginKey } from "@tiptap/y-tiptap";
import type * as Y from "yjs";
import { cn } from "@shell/lib/cn";
import { configureMathematics } from "../../notes";
import { CAPTION_FRAGMENT } from "../captioning/captionDoc";
import { CAPTION_SIZE_PROPERTY, captionSizeOf, type CaptionSizeClass } from "../captioning/captionVocabulary";
import "./captionSurface.css";

export interface CaptionViewHandle {
  getHTML(): string;
  getText(): string;
  scrollToBottom(): void;
}

const guardKey = new PluginKey("readOnlyCaptionsGuard");

/**
 * Only changes that come out of the shared document pass: plugins that append
 * transactions (a trailing paragraph, for one) would otherwise send an update
 * from every reader that opens the page.
 */
const ReadOnlyGuard = Extension.create({
  name: "readOnlyCaptionsGuard",
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: guardKey,
        filterTransaction: (tr) =>
          !tr.docChanged ||
          (tr.getMeta(ySyncPluginKey) as { isChangeOrigin?: boolean } | undefined)?.isChangeOrigin === true,
      }),
    ];
  },
});

export function readOnlyCaptionExtensions(ydoc: Y.Doc): Extensions {
  return [
    StarterKit.configure({
      heading: { levels: [1, 2, 3, 4, 5, 6] },
      undoRedo: false,
      dropcursor: false,
      link: { openOnClick: false, autolink: false, linkOnPaste: false },
    }),
    configureMathematics(),
    Collaboration.configure({ document: ydoc, field: CAPTION_FRAGMENT }),
    ReadOnlyGuard,
  ];
}

export interface ReadOnlyCaptionsProps {
  ydoc: Y.Doc;
  partialText?: string;
  fontSize?: CaptionSizeClass;
  className?: string;
  style?: CSSProperties;
  onUpdate?: () => void;
  ref?: Ref<CaptionViewHandle | null>;
}

export function ReadOnlyCaptions({
  ydoc,
  partialText,
  fontSize,
  className,
  style,
  onUpdate,
  ref,
}: ReadOnlyCaptionsProps) {
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const updateRef = useRef(onUpdate);
  updateRef.current = onUpdate;
  const extensions = useMemo(() => readOnlyCaptionExtensions(ydoc), [ydoc]);
  const editor = useEditor(
    {
      extensions,
      editable: false,
      immediatelyRender: true,
      shouldRerenderOnTransaction: false,
      editorProps: {
        attributes: { "aria-label": "Caption transcript", spellcheck: "false", class: "caption-editor-content" },
      },
      onUpdate: () => updateRef.current?.(),
    },
    [extensions],
  );

  useImperativeHandle(ref, () => {
    const live = (): Editor | null => (editor && !editor.isDestroyed ? editor : null);
    return {
      getHTML: () => live()?.getHTML() ?? "",
      getText: () => live()?.getText({ blockSeparator: "\n" }) ?? "",
      scrollToBottom: () => {
        const area = scrollRef.current;
        if (area && typeof area.scrollTo === "function") area.scrollTo({ top: area.scrollHeight, behavior: "smooth" });
      },
    };
  }, [editor]);

  const surfaceStyle = useMemo<CSSProperties>(
    () => ({ ...style, ...(fontSize ? { [CAPTION_SIZE_PROPERTY]: captionSizeOf(fontSize) } : {}) }),
    [style, fontSize],
  );
  return (
    <div className={cn("caption-surface flex min-h-0 flex-col", className)} style={surfaceStyle}>
      <div ref={scrollRef} data-caption-scroll className="min-h-0 flex-1 overflow-y-auto px-4 py-3">
        <EditorContent editor={editor} />
        {partialText ? (
          <p aria-hidden="true" className="caption-partial">
            {partialText}
          </p>
        ) : null}
      </div>
    </div>
  );
}
