// The rich-text editor of every notes surface. With a CollabConfig it is bound
// to a shared Yjs document on the collaboration server; without one it edits a
// document held only in memory.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { EditorContent, useEditor } from "@tiptap/react";
import type { Editor, Extensions, JSONContent } from "@tiptap/core";
import CollaborationCaret from "@tiptap/extension-collaboration-caret";
import { Placeholder } from "@tiptap/extensions";
import { createLogger } from "@shell/lib/logger";
import { cn } from "@shell/lib/cn";
import { EXTRA_SMALL_VIEWPORT_QUERY } from "@shell/theme/tokens";
import { matchesMediaQuery } from "@shell/lib/viewport";
import {
  createCollabConnection,
  type CollabConfig,
  type CollabConnection,
  type CollabStatus,
} from "../collab/connection";
import { collaborationKeepingUnknown, useHoldsUnknownContent } from "../collab/keepUnknownContent";
import { useTranslation } from "@shell/i18n";
import { noteSchemaExtensions } from "./schema";
import { stripPastedColour } from "./pasteFilter";
import { linkDomHandlers } from "./links";
import { useSeedEmptyCollabDoc, type SeedSupplier } from "./seed";
import { useMathDialog } from "../math/useMathDialog";
import { MathInputDialog } from "../math/MathInputDialog";
import { AltTextContext, type AltTextContextValue } from "../images/altTextContext";
import { AltTextGallery } from "../images/AltTextGallery";
import { applyAltTextEntries, collectImageEntries, galleryStart, type AltTextEntry } from "../images/altText";
import { EditorToolbar } from "../toolbar/EditorToolbar";
import "./editor.css";

const log = createLogger("NoteEditor");

export const DEFAULT_NOTE_PLACEHOLDER = "Begin crafting your personal note here.";
export const COLLAB_CURSOR_COLOR = "var(--color-collab-cursor)";
export const ANONYMOUS = "Anonymous";

export interface NoteEditorProps {
  content?: string;
  editable?: boolean;
  placeholder?: string;
  emptyReadOnlyMessage?: string;
  collaboration?: CollabConfig;
  seedIfEmpty?: SeedSupplier;
  seedingMessage?: string;
  onUpdate?: (json: JSONContent, html: string) => void;
  onEditorReady?: (editor: Editor | null) => void;
  onOpenAltTextModalReady?: (open: () => void) => void;
  className?: string;
  stickySimpleToolbar?: boolean;
}

/** The text shown over a read-only editor, if any. */
export function readOnlyStatusText(o: {
  editable: boolean;
  isSeeding: boolean;
  isEmpty: boolean;
  collaborative: boolean;
  synced: boolean;
  seedingMessage?: string;
  emptyReadOnlyMessage?: string;
}): string | null {
  if (o.editable) return null;
  if (o.isSeeding && o.seedingMessage) return o.seedingMessage;
  if (o.isSeeding) return null;
  if (o.emptyReadOnlyMessage && o.isEmpty && (!o.collaborative || o.synced)) return o.emptyReadOnlyMessage;
  return null;
}

function caretElement(user: Record<string, unknown>): HTMLElement {
  const caret = document.createElement("span");
  caret.className = "collaboration-carets__caret";
  caret.style.borderColor = typeof user.color === "string" ? user.color : COLLAB_CURSOR_COLOR;
  return caret;
}

function useExtraSmall(): boolean {
  const [small, setSmall] = useState(() => matchesMediaQuery(EXTRA_SMALL_VIEWPORT_QUERY));
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const mq = window.matchMedia(EXTRA_SMALL_VIEWPORT_QUERY);
    const on = () => setSmall(mq.matches);
    mq.addEventListener?.("change", on);
    return () => mq.removeEventListener?.("change", on);
  }, []);
  return small;
}

export function NoteEditor({
  content = "",
  editable = true,
  placeholder = DEFAULT_NOTE_PLACEHOLDER,
  emptyReadOnlyMessage,
  collaboration,
  seedIfEmpty,
  seedingMessage,
  onUpdate,
  onEditorReady,
  onOpenAltTextModalReady,
  className,
  stickySimpleToolbar = true,
}: NoteEditorProps) {
  const [zoom, setZoom] = useState(100);
  const [status, setStatus] = useState<CollabStatus>("disconnected");
  const [synced, setSynced] = useState(false);
  const [isEmpty, setIsEmpty] = useState(true);
  const extraSmall = useExtraSmall();
  const { t } = useTranslation();
  const editorRef = useRef<Editor | null>(null);
  const { mathDialog, closeMathDialog, handleEditMath, handleInsertMath, handleMathSubmit } = useMathDialog(editorRef);
  const editMathRef = useRef(handleEditMath);
  editMathRef.current = handleEditMath;
  const callbacks = useRef({ onUpdate, onEditorReady, onOpenAltTextModalReady });
  callbacks.current = { onUpdate, onEditorReady, onOpenAltTextModalReady };

  // One connection per (address, name); the token is read through a ref so a
  // new function identity does not reconnect.
  const serverUrl = collaboration?.serverUrl;
  const roomName = collaboration?.roomName;
  const tokenRef = useRef(collaboration?.token);
  tokenRef.current = collaboration?.token;
  const [connection, setConnection] = useState<CollabConnection | null>(null);
  useEffect(() => {
    if (!serverUrl || !roomName) {
      setConnection(null);
      return;
    }
    const given = tokenRef.current;
    const conn = createCollabConnection(
      {
        serverUrl,
        roomName,
        // Asked again at each connection, so an expired token is never reused.
        token:
          typeof given === "function"
            ? async () => {
                const now = tokenRef.current;
                return typeof now === "function" ? await now() : (now ?? "");
              }
            : given,
      },
      { onStatus: setStatus, onSynced: () => setSynced(true) },
    );
    setSynced(false);
    setStatus("disconnected");
    setConnection(conn);
    return () => {
      conn.destroy();
    };
  }, [serverUrl, roomName]);

  const userName = collaboration?.user?.name || ANONYMOUS;
  const userColor = collaboration?.user?.color || COLLAB_CURSOR_COLOR;
  const collaborative = !!collaboration;

  const extensions = useMemo<Extensions>(() => {
    const list: Extensions = [
      ...noteSchemaExtensions({ ownHistory: !connection, onEditMath: (req) => editMathRef.current(req) }),
      Placeholder.configure({ placeholder, showOnlyWhenEditable: true, showOnlyCurrent: false }),
    ];
    if (connection) {
      list.push(collaborationKeepingUnknown({ document: connection.ydoc, field: "default" }));
      list.push(
        CollaborationCaret.configure({
          provider: connection.provider,
          user: { name: userName, color: userColor },
          render: caretElement,
          selectionRender: () => ({}),
        }),
      );
    }
    return list;
  }, [connection, userName, userColor, placeholder]);

  const editableRef = useRef(editable);
  editableRef.current = editable;
  const links = useMemo(() => linkDomHandlers({ isEditable: () => editableRef.current }), []);

  const waitingForConnection = collaborative && !connection;
  const editor = useEditor(
    {
      extensions,
      content: connection || collaborative ? undefined : content,
      editable,
      autofocus: false,
      immediatelyRender: true,
      shouldRerenderOnTransaction: false,
      editorProps: {
        transformPastedHTML: stripPastedColour,
        handleDOMEvents: { click: links.click, keydown: links.keydown },
        // The host marks which study surface this editor is (personal or professional notes).
        attributes: { class: "note-editor-content" },
      },
      onUpdate: ({ editor: ed }) => {
        setIsEmpty(ed.isEmpty);
        callbacks.current.onUpdate?.(ed.getJSON(), ed.getHTML());
      },
      onCreate: ({ editor: ed }) => setIsEmpty(ed.isEmpty),
    },
    [extensions, waitingForConnection],
  );

  useEffect(() => {
    editorRef.current = editor;
    if (!editor) return;
    callbacks.current.onEditorReady?.(editor);
    setIsEmpty(editor.isEmpty);
    return () => {
      editorRef.current = null;
      callbacks.current.onEditorReady?.(null);
    };
  }, [editor]);

  useEffect(() => {
    if (editor && !editor.isDestroyed && editor.isEditable !== editable) editor.setEditable(editable);
  }, [editor, editable]);

  // Remote changes that leave the text as it was still re-check emptiness.
  useEffect(() => {
    if (!connection || !editor) return;
    const recheck = () => {
      if (!editor.isDestroyed) setIsEmpty(editor.isEmpty);
    };
    connection.ydoc.on("afterTransaction", recheck);
    return () => connection.ydoc.off("afterTransaction", recheck);
  }, [connection, editor]);

  const holdsUnknown = useHoldsUnknownContent(editor);
  const { isSeeding } = useSeedEmptyCollabDoc({ editor, ydoc: connection?.ydoc ?? null, synced, seedIfEmpty });

  // Alt-text gallery
  const [gallery, setGallery] = useState<{ images: AltTextEntry[]; start: number } | null>(null);
  const openGalleryAt = useCallback((pos: number) => {
    const ed = editorRef.current;
    if (!ed) return;
    const images = collectImageEntries(ed.state.doc);
    setGallery({ images, start: galleryStart(images, pos) });
  }, []);
  const altContext = useMemo<AltTextContextValue>(
    () => ({ openAltTextModal: (_src, pos) => openGalleryAt(pos) }),
    [openGalleryAt],
  );
  useEffect(() => {
    if (editor) callbacks.current.onOpenAltTextModalReady?.(() => openGalleryAt(-1));
  }, [editor, openGalleryAt]);

  const statusText = readOnlyStatusText({
    editable,
    isSeeding,
    isEmpty,
    collaborative,
    synced,
    seedingMessage,
    emptyReadOnlyMessage,
  });

  const focusEnd = () => {
    const ed = editorRef.current;
    if (ed && !ed.isDestroyed && !ed.isFocused) ed.commands.focus("end");
  };

  useEffect(() => {
    if (status === "disconnected" && connection && synced)
      log.debug(`"${roomName}" is offline; edits wait for the connection`);
  }, [status, connection, synced, roomName]);

  return (
    <AltTextContext.Provider value={altContext}>
      <div
        className={cn(
          "note-editor flex min-h-0 flex-col",
          extraSmall ? "overflow-y-auto" : "h-full",
          !editable && "note-editor--readonly",
          className,
        )}
        data-zoom={zoom}
      >
        {editable && (
          <EditorToolbar
            editor={editor}
            zoom={zoom}
            onZoomChange={setZoom}
            collabStatus={collaborative ? status : undefined}
            onInsertMath={handleInsertMath}
            isExtraSmallViewport={extraSmall}
            stickySimpleToolbar={stickySimpleToolbar}
          />
        )}
        {holdsUnknown && (
          <p role="status" className="border-b px-4 py-2 text-sm text-muted-foreground" data-testid="unknown-content">
            {t("editor.unknownContentPaused")}
          </p>
        )}
        <div
          className={cn(
            "note-editor-scroll relative",
            extraSmall ? "min-h-48 overflow-x-hidden" : "min-h-0 flex-1 overflow-y-auto overflow-x-hidden",
          )}
          onClick={focusEnd}
          data-testid="note-editor-area"
        >
          <div
            className="note-editor-page"
            style={{ transform: `scale(${zoom / 100})`, transformOrigin: "top left", width: `${10000 / zoom}%` }}
          >
            <EditorContent editor={editor} />
          </div>
          {statusText && (
            <p
              role="status"
              aria-live="polite"
              className="pointer-events-none absolute inset-0 flex items-center justify-center p-4 text-center text-sm text-muted-foreground"
            >
              {statusText}
            </p>
          )}
        </div>
        {editable && mathDialog && (
          <MathInputDialog
            open={!!mathDialog}
            mode={mathDialog.mode}
            kind={mathDialog.mode === "edit" ? mathDialog.request.kind : "inline"}
            initialLatex={mathDialog.initialLatex}
            onOpenChange={(open) => !open && closeMathDialog()}
            onSubmit={handleMathSubmit}
          />
        )}
        <AltTextGallery
          open={!!gallery}
          images={gallery?.images ?? []}
          initialIndex={gallery?.start ?? 0}
          onClose={() => setGallery(null)}
          onSave={(entries) => {
            if (editorRef.current) applyAltTextEntries(editorRef.current, entries);
            setGallery(null);
          }}
        />
      </div>
    </AltTextContext.Provider>
  );
}
