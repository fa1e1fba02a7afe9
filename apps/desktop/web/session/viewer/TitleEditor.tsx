// The session title in the header; the owner may rename it in place.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "@shell/i18n";

export const TITLE_MAX_LENGTH = 50;

export function TitleEditor({ title, onRename }: { title: string; onRename?: (title: string) => Promise<void> }) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(title);
  const [shown, setShown] = useState(title);
  const button = useRef<HTMLButtonElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const cancelled = useRef(false);

  const editingNow = useRef(editing);
  editingNow.current = editing;
  // A new title from the session (a rename landed): shown, and the draft follows while closed.
  useEffect(() => {
    setShown(title);
    if (!editingNow.current) setDraft(title);
  }, [title]);
  useEffect(() => {
    if (editing) input.current?.select();
  }, [editing]);

  if (!onRename)
    return (
      <h1 className="min-w-0 truncate text-lg font-semibold" title={title}>
        {title}
      </h1>
    );

  const close = () => {
    setEditing(false);
    requestAnimationFrame(() => button.current?.focus());
  };
  const commit = () => {
    if (cancelled.current) {
      cancelled.current = false;
      return;
    }
    const next = draft.trim();
    close();
    if (!next || next === title) {
      setDraft(title);
      return;
    }
    const before = shown;
    setShown(next);
    onRename(next).catch(() => {
      setShown(before);
      setDraft(before);
    });
  };

  return (
    <h1 className="min-w-0 text-lg font-semibold">
      {editing ? (
        <input
          ref={input}
          autoFocus
          aria-label={t("session.editTitle")}
          value={draft}
          maxLength={TITLE_MAX_LENGTH}
          onChange={(e) => setDraft(e.target.value.slice(0, TITLE_MAX_LENGTH))}
          onBlur={commit}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              e.currentTarget.blur();
            } else if (e.key === "Escape") {
              e.preventDefault();
              cancelled.current = true;
              setDraft(title);
              close();
            }
          }}
          className="w-full min-w-48 rounded-md border border-input bg-background px-2 py-1 text-lg font-semibold"
        />
      ) : (
        <button
          ref={button}
          type="button"
          title={t("session.editTitle")}
          onClick={() => {
            cancelled.current = false;
            setEditing(true);
          }}
          className="max-w-full truncate rounded-md px-1 text-left hover:bg-muted"
        >
          {shown}
        </button>
      )}
    </h1>
  );
}
