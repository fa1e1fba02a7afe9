// Search input with the list of previous searches under it.
import { forwardRef, useRef, useState, type KeyboardEvent } from "react";
import { History, Search, X } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";

export interface SearchHistoryListProps {
  history: readonly string[];
  onSelect(term: string): void;
  onRemove(term: string): void;
  onDismiss(): void;
  id?: string;
  listRef?: React.Ref<HTMLDivElement>;
  onEntryKeyDown?(event: KeyboardEvent<HTMLButtonElement>, index: number, part: "entry" | "remove"): void;
}

const keepInputFocus = (event: React.MouseEvent) => event.preventDefault();

export function SearchHistoryList({
  history,
  onSelect,
  onRemove,
  onDismiss,
  id,
  listRef,
  onEntryKeyDown,
}: SearchHistoryListProps) {
  const { t } = useTranslation();
  if (history.length === 0) return null;
  const headingId = `${id ?? "search-history"}-heading`;
  return (
    <div
      id={id}
      ref={listRef}
      className="absolute inset-x-0 top-full z-50 mt-1 rounded-lg border border-border bg-popover p-1 text-popover-foreground shadow-lg"
    >
      <p id={headingId} className="px-2 py-1 text-xs font-medium text-muted-foreground">
        {t("search.previousSearches")}
      </p>
      <div role="listbox" aria-labelledby={headingId}>
        {history.map((term, index) => (
          <div key={term} className="group flex items-center rounded-md hover:bg-muted">
            <button
              type="button"
              role="option"
              aria-selected={false}
              tabIndex={-1}
              data-search-entry={index}
              className="flex flex-1 items-center gap-2 truncate px-2 py-1.5 text-left text-sm focus-visible:bg-muted focus-visible:outline-none"
              onMouseDown={keepInputFocus}
              onClick={() => {
                onSelect(term);
                onDismiss();
              }}
              onKeyDown={(e) => onEntryKeyDown?.(e, index, "entry")}
            >
              <History className="size-3.5 shrink-0 text-muted-foreground" aria-hidden />
              <span className="truncate">{term}</span>
            </button>
            <button
              type="button"
              tabIndex={-1}
              data-search-remove={index}
              aria-label={t("search.removeFromHistory", { term })}
              className="rounded p-1.5 text-muted-foreground hover:text-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
              onMouseDown={keepInputFocus}
              onClick={() => onRemove(term)}
              onKeyDown={(e) => onEntryKeyDown?.(e, index, "remove")}
            >
              <X className="size-3.5" aria-hidden />
            </button>
          </div>
        ))}
      </div>
    </div>
  );
}

export interface SearchBoxProps {
  query: string;
  onQueryChange(query: string): void;
  searchHistory: readonly string[];
  onRemoveSearch(term: string): void;
  historyContainerId: string;
  className?: string;
  inputClassName?: string;
}

export const SearchBox = forwardRef<HTMLInputElement, SearchBoxProps>(function SearchBox(
  { query, onQueryChange, searchHistory, onRemoveSearch, historyContainerId, className, inputClassName },
  forwardedRef,
) {
  const { t } = useTranslation();
  const [focused, setFocused] = useState(false);
  const skipNextFocus = useRef(false);
  const inputRef = useRef<HTMLInputElement | null>(null);
  const listRef = useRef<HTMLDivElement | null>(null);
  const shown = focused && query === "" && searchHistory.length > 0;

  const setRefs = (el: HTMLInputElement | null) => {
    inputRef.current = el;
    if (typeof forwardedRef === "function") forwardedRef(el);
    else if (forwardedRef) forwardedRef.current = el;
  };

  const part = (index: number, kind: "entry" | "remove") =>
    listRef.current?.querySelector<HTMLButtonElement>(`[data-search-${kind}="${index}"]`) ?? null;

  const dismiss = () => {
    skipNextFocus.current = document.activeElement !== inputRef.current;
    setFocused(false);
    inputRef.current?.focus();
  };

  const removeAndMove = (index: number) => {
    const term = searchHistory[index];
    if (term === undefined) return;
    const remaining = searchHistory.length - 1;
    onRemoveSearch(term);
    // The list re-renders without the term: the entry after it now has its index.
    const target = index < remaining ? index : index - 1;
    if (target < 0) {
      dismiss();
      return;
    }
    requestAnimationFrame(() => part(target, "entry")?.focus());
  };

  const onInputKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!shown) return;
    if (event.key === "ArrowDown") {
      event.preventDefault();
      part(0, "entry")?.focus();
    } else if (event.key === "Escape") {
      event.preventDefault();
      setFocused(false);
      skipNextFocus.current = false;
    }
  };

  const onEntryKeyDown = (event: KeyboardEvent<HTMLButtonElement>, index: number, kind: "entry" | "remove") => {
    const handled = () => event.preventDefault();
    const last = searchHistory.length - 1;
    if (kind === "entry") {
      switch (event.key) {
        case "ArrowDown":
          handled();
          part(Math.min(index + 1, last), "entry")?.focus();
          return;
        case "ArrowUp":
          handled();
          if (index === 0) dismiss();
          else part(index - 1, "entry")?.focus();
          return;
        case "ArrowRight":
          handled();
          part(index, "remove")?.focus();
          return;
        case "Delete":
        case "Backspace":
          handled();
          removeAndMove(index);
          return;
        case "Escape":
          handled();
          dismiss();
          return;
      }
      return;
    }
    switch (event.key) {
      case "ArrowLeft":
        handled();
        part(index, "entry")?.focus();
        return;
      case "ArrowDown":
        handled();
        part(Math.min(index + 1, last), "entry")?.focus();
        return;
      case "ArrowUp":
        handled();
        part(Math.max(index - 1, 0), "entry")?.focus();
        return;
      case "Escape":
        handled();
        dismiss();
        return;
      case "Enter":
      case " ":
        handled();
        removeAndMove(index);
        return;
    }
  };

  return (
    <div
      className={cn("relative w-full", className)}
      onFocus={() => {
        if (skipNextFocus.current) {
          skipNextFocus.current = false;
          return;
        }
        setFocused(true);
      }}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocused(false);
      }}
    >
      <Search
        className="pointer-events-none absolute left-3 top-1/2 size-4 -translate-y-1/2 text-muted-foreground"
        aria-hidden
      />
      <input
        ref={setRefs}
        type="search"
        role="combobox"
        data-tour="search-input"
        value={query}
        placeholder={t("dashboard.searchPlaceholder")}
        aria-label={t("dashboard.searchAriaLabel")}
        aria-expanded={shown}
        aria-controls={shown ? historyContainerId : undefined}
        autoComplete="off"
        className={cn(
          "h-9 w-full rounded-full border border-input bg-background pl-9 pr-3 text-sm outline-none placeholder:text-muted-foreground focus-visible:ring-2 focus-visible:ring-ring",
          inputClassName,
        )}
        onChange={(e) => onQueryChange(e.target.value)}
        onKeyDown={onInputKeyDown}
      />
      {shown ? (
        <SearchHistoryList
          id={historyContainerId}
          listRef={listRef}
          history={searchHistory}
          onSelect={onQueryChange}
          onRemove={onRemoveSearch}
          onDismiss={dismiss}
          onEntryKeyDown={onEntryKeyDown}
        />
      ) : null}
    </div>
  );
});
