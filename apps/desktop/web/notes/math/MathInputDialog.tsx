// The dialog in which a formula is typed, with a typeset preview.
import { useEffect, useRef, useState, type FormEvent } from "react";
import katex from "katex";
import { FormDialog } from "@shell/feedback/FormDialog";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { KATEX_OPTIONS, type MathKind } from "./mathematics";

const log = createLogger("MathInputDialog");
export const MATH_PREVIEW_DELAY_MS = 200;

export interface MathInputDialogProps {
  open: boolean;
  mode: "insert" | "edit";
  kind: MathKind;
  initialLatex: string;
  onOpenChange: (open: boolean) => void;
  onSubmit: (latex: string) => void;
}

export function MathInputDialog({ open, mode, kind, initialLatex, onOpenChange, onSubmit }: MathInputDialogProps) {
  const { t } = useTranslation();
  const [text, setText] = useState(initialLatex);
  // Keeps the labels of the mode it was opened in while it closes.
  const [shownMode, setShownMode] = useState(mode);
  const previewRef = useRef<HTMLDivElement>(null);
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  const trimmed = text.trim();

  useEffect(() => {
    if (!open) return;
    setText(initialLatex);
    setShownMode(mode);
    const id = requestAnimationFrame(() => fieldRef.current?.focus());
    return () => cancelAnimationFrame(id);
  }, [open, initialLatex, mode]);

  useEffect(() => {
    if (!open) return;
    const timer = setTimeout(() => {
      const box = previewRef.current;
      if (!box) return;
      if (!trimmed) {
        box.textContent = "";
        return;
      }
      try {
        katex.render(trimmed, box, { ...KATEX_OPTIONS, displayMode: kind === "block" });
      } catch (err) {
        log.warn("Could not typeset the math preview", err);
        box.textContent = trimmed;
      }
    }, MATH_PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [trimmed, kind, open]);

  const submit = () => {
    if (!trimmed) return;
    onSubmit(trimmed);
  };
  const handleSubmit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    submit();
  };
  const editMode = shownMode === "edit";

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title={editMode ? t("editor.editMath") : t("editor.insertMath")}
      description={t("editor.mathDialogDescription")}
      submitLabel={editMode ? t("common.save") : t("editor.insertMath")}
      cancelLabel={t("common.cancel")}
      submitDisabled={!trimmed}
      onSubmit={handleSubmit}
    >
      <div className="flex flex-col gap-2">
        <label htmlFor="math-latex-input" className="text-sm font-medium">
          {t("editor.mathLatexLabel")}
        </label>
        <textarea
          id="math-latex-input"
          ref={fieldRef}
          rows={3}
          value={text}
          placeholder={t("editor.mathLatexPlaceholder")}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && (e.ctrlKey || e.metaKey)) {
              e.preventDefault();
              submit();
            }
          }}
          className="resize-none rounded-md border border-input bg-background px-3 py-2 font-mono text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
        />
      </div>
      <div className="flex flex-col gap-2">
        <span className="text-sm font-medium">{t("editor.mathPreviewLabel")}</span>
        <div
          ref={previewRef}
          data-testid="math-preview"
          aria-live="polite"
          className="flex min-h-10 items-center justify-center overflow-x-auto rounded-md border border-border bg-surface-sunken p-2"
        />
      </div>
    </FormDialog>
  );
}
