// The address panel of the link button. Its text survives closing without
// adding, for as long as the bar lives.
import { useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { Popover, PopoverAnchor, PopoverContent } from "@shell/ui/popover";

export interface LinkInputProps {
  isOpen: boolean;
  onClose(): void;
  onSubmit(text: string): void;
  /** The link button the panel hangs below. */
  children: ReactNode;
}

export function LinkInput({ isOpen, onClose, onSubmit, children }: LinkInputProps) {
  const { t } = useTranslation();
  const [text, setText] = useState("");
  const fieldRef = useRef<HTMLInputElement>(null);
  const submit = () => {
    const value = text;
    setText("");
    onSubmit(value);
    onClose();
  };
  return (
    <Popover open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <PopoverAnchor>
        <span className="inline-flex">{children}</span>
      </PopoverAnchor>
      {isOpen &&
        createPortal(
          <button
            type="button"
            aria-label={t("editor.closeLinkInput")}
            className="fixed inset-0 z-190 cursor-default bg-transparent"
            onClick={onClose}
            onKeyDown={(e) => e.key === "Escape" && onClose()}
          />,
          document.body,
        )}
      {isOpen && (
        <PopoverContent
          side="bottom"
          align="start"
          sideOffset={4}
          className="flex w-auto items-center gap-2 p-2"
          onOpenAutoFocus={(e) => {
            e.preventDefault();
            fieldRef.current?.focus();
          }}
        >
          <input
            ref={fieldRef}
            type="url"
            value={text}
            placeholder="https://..."
            onChange={(e) => setText(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                submit();
              } else if (e.key === "Escape") {
                e.preventDefault();
                e.stopPropagation();
                onClose();
              }
            }}
            className="h-8 w-56 rounded-md border border-input bg-background px-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
          />
          <Button size="sm" onClick={submit}>
            {t("editor.add")}
          </Button>
        </PopoverContent>
      )}
    </Popover>
  );
}
