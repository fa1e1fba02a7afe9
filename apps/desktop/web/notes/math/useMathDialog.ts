// Whether the math dialog inserts a new formula or edits one, and where that
// formula is while others change the document.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import type { Editor } from "@tiptap/core";
import { NodeSelection } from "@tiptap/pm/state";
import { applyMathEdit, insertInlineMath, type MathEditRequest } from "./mathematics";

export type MathDialogState =
  null | { mode: "insert"; initialLatex: string } | { mode: "edit"; initialLatex: string; request: MathEditRequest };

export function useMathDialog(editorRef: RefObject<Editor | null>) {
  const [mathDialog, setMathDialog] = useState<MathDialogState>(null);
  // The live request: transactions move it without re-rendering the host.
  const requestRef = useRef<MathEditRequest | null>(null);

  const open = useCallback((state: MathDialogState) => {
    requestRef.current = state?.mode === "edit" ? { ...state.request } : null;
    setMathDialog(state);
  }, []);

  const editing = mathDialog?.mode === "edit";
  const editor = editorRef.current;
  useEffect(() => {
    if (!editing || !editor) return;
    const follow = ({
      transaction,
    }: {
      transaction: { docChanged: boolean; mapping: { map(pos: number, assoc?: number): number } };
    }) => {
      const req = requestRef.current;
      if (!req || !transaction.docChanged) return;
      req.pos = transaction.mapping.map(req.pos, 1);
    };
    editor.on("transaction", follow);
    return () => {
      editor.off("transaction", follow);
    };
  }, [editing, editor]);

  const closeMathDialog = useCallback(() => open(null), [open]);

  const handleEditMath = useCallback(
    (request: MathEditRequest) => {
      const ed = editorRef.current;
      if (!ed || !ed.isEditable) return;
      open({ mode: "edit", initialLatex: request.latex, request });
    },
    [editorRef, open],
  );

  const handleInsertMath = useCallback(() => {
    const ed = editorRef.current;
    if (!ed) return;
    const sel = ed.state.selection;
    if (sel instanceof NodeSelection && (sel.node.type.name === "inlineMath" || sel.node.type.name === "blockMath")) {
      const latex = typeof sel.node.attrs.latex === "string" ? sel.node.attrs.latex : "";
      open({
        mode: "edit",
        initialLatex: latex,
        request: { latex, pos: sel.from, kind: sel.node.type.name === "blockMath" ? "block" : "inline" },
      });
      return;
    }
    open({ mode: "insert", initialLatex: ed.state.doc.textBetween(sel.from, sel.to, "") });
  }, [editorRef, open]);

  const handleMathSubmit = useCallback(
    (latex: string) => {
      const ed = editorRef.current;
      if (!ed || !mathDialog) return;
      if (mathDialog.mode === "insert") insertInlineMath(ed, latex);
      else if (requestRef.current) applyMathEdit(ed, requestRef.current, latex);
      open(null);
    },
    [editorRef, mathDialog, open],
  );

  return {
    mathDialog,
    closeMathDialog,
    handleEditMath,
    handleInsertMath,
    handleMathSubmit,
    currentRequest: () => requestRef.current,
  };
}
