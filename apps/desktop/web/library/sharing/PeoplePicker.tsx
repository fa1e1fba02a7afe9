// Search of the organisation's people for a folder's desired access list. The
// host owns the list; the picker reports every change of it back.
import { useCallback, useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { LoaderCircleIcon, UserPlusIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { toast } from "@shell/feedback/Toaster";
import { Button } from "@shell/ui/button";
import { Input } from "@shell/ui/input";
import { cn } from "@shell/lib/cn";
import { createLogger } from "@shell/lib/logger";
import { useWindowedRows } from "@shell/ui/lists/windowed";
import { useDebouncedValue } from "@shell/lib/useDebouncedValue";
import type { Student, StudentPage } from "../../data/library/people";
import { InviteUserDialog, type InviteOperation } from "./InviteUserDialog";
import { appendPending, fullName, withoutUser, type AccessEntry } from "./pendingGrants";
import { useSentinel } from "./useSentinel";

const log = createLogger("PeoplePicker");

export const SEARCH_DEBOUNCE_MS = 250;
// A name line and an e-mail line with py-2.
const OPTION_HEIGHT = 52;

export interface PeopleSearchRequest {
  query: string;
  cursor?: string;
  userIds: string[];
  signal: AbortSignal;
}

export type PeopleSearch = (request: PeopleSearchRequest) => Promise<StudentPage>;

export interface PeoplePickerProps {
  pendingGrants: readonly AccessEntry[];
  onPendingGrantsChange(next: AccessEntry[]): void;
  errorUserIds?: ReadonlySet<string>;
  compact?: boolean;
  onUsersResolved?(users: Student[]): void;
  onSearch: PeopleSearch;
  onInviteStudents?: InviteOperation;
}

export function PeoplePicker({
  pendingGrants,
  onPendingGrantsChange,
  errorUserIds,
  compact = false,
  onUsersResolved,
  onSearch,
  onInviteStudents,
}: PeoplePickerProps) {
  const { t } = useTranslation();
  const listId = useId();
  const [query, setQuery] = useState("");
  const debounced = useDebouncedValue(query, SEARCH_DEBOUNCE_MS);
  const [results, setResults] = useState<Student[]>([]);
  const [nextCursor, setNextCursor] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [loadingMore, setLoadingMore] = useState(false);
  const [listOpen, setListOpen] = useState(false);
  const [searched, setSearched] = useState(false);
  const [activeIndex, setActiveIndex] = useState(-1);
  const [inviteOpen, setInviteOpen] = useState(false);

  const rootRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const sentinelRef = useRef<HTMLDivElement>(null);
  const inFlight = useRef<AbortController | null>(null);
  const known = useRef(new Map<string, Student>());
  // What a request reads when it starts or answers, not when it was defined.
  const latest = useRef({ pendingGrants, onUsersResolved, t });
  latest.current = { pendingGrants, onUsersResolved, t };

  const pendingIds = useMemo(() => new Set(pendingGrants.map((e) => e.userId)), [pendingGrants]);
  const candidates = useMemo(() => results.filter((s) => !pendingIds.has(s.userId)), [results, pendingIds]);
  const rows = useWindowedRows({ count: candidates.length, scroller: listRef, rowHeight: OPTION_HEIGHT });

  const resolve = (users: Student[]) => {
    if (users.length === 0) return;
    for (const user of users) known.current.set(user.userId, user);
    latest.current.onUsersResolved?.(users);
  };

  const search = useCallback(
    (text: string, cursor?: string) => {
      inFlight.current?.abort();
      const controller = new AbortController();
      inFlight.current = controller;
      const nextPage = cursor !== undefined;
      if (nextPage) setLoadingMore(true);
      else {
        setLoading(true);
        setActiveIndex(-1);
      }
      const userIds = latest.current.pendingGrants.map((e) => e.userId);
      onSearch({ query: text, ...(nextPage ? { cursor } : {}), userIds, signal: controller.signal })
        .then((page) => {
          if (controller.signal.aborted) return;
          setResults((previous) => (nextPage ? [...previous, ...page.students] : page.students));
          setNextCursor(page.nextCursor);
          setSearched(true);
          const sent = new Set(userIds);
          resolve(page.students.filter((s) => sent.has(s.userId)));
        })
        .catch((err: unknown) => {
          if (controller.signal.aborted) return;
          log.warn("People search failed", err);
          if (!nextPage) {
            setResults([]);
            setNextCursor(null);
          }
          setSearched(true);
          toast.error(latest.current.t("folder.share.errorGeneric"));
        })
        .finally(() => {
          if (controller.signal.aborted) return;
          inFlight.current = null;
          setLoading(false);
          setLoadingMore(false);
        });
    },
    [onSearch],
  );

  useEffect(() => {
    search(debounced);
  }, [debounced, search]);

  useEffect(() => () => inFlight.current?.abort(), []);

  // No next page while a first page runs: the two would mix the results of two queries.
  const canLoadMore = listOpen && nextCursor !== null && !loading && !loadingMore;
  useSentinel(
    sentinelRef,
    listRef,
    canLoadMore,
    () => {
      // A view reported before a newer first page turned the watch off would
      // abort that page and ask for the old query's next one.
      if (nextCursor !== null && inFlight.current === null) search(debounced, nextCursor);
    },
    [nextCursor, debounced, results.length],
  );

  // Escape with the list open must not reach the dialog, which listens before the field does.
  useEffect(() => {
    if (!listOpen) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Escape" || !rootRef.current?.contains(event.target as Node)) return;
      event.stopPropagation();
      event.preventDefault();
      setListOpen(false);
      setActiveIndex(-1);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [listOpen]);

  useEffect(() => {
    if (!listOpen) return;
    const onPointer = (event: PointerEvent) => {
      if (rootRef.current?.contains(event.target as Node)) return;
      setListOpen(false);
      setActiveIndex(-1);
    };
    document.addEventListener("pointerdown", onPointer, true);
    return () => document.removeEventListener("pointerdown", onPointer, true);
  }, [listOpen]);

  const { scrollToIndex } = rows;
  useEffect(() => {
    if (activeIndex < 0) return;
    // A far option is drawn only once the window has moved to it.
    scrollToIndex(activeIndex);
    const option = listRef.current?.querySelector<HTMLElement>(`[data-index="${activeIndex}"]`);
    option?.scrollIntoView?.({ block: "nearest" });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- follows the active option only; scrollToIndex is new each render
  }, [activeIndex]);

  const toggle = (student: Student) => {
    const pending = latest.current.pendingGrants;
    if (pending.some((e) => e.userId === student.userId)) {
      onPendingGrantsChange(withoutUser(pending, student.userId));
      return;
    }
    onPendingGrantsChange(appendPending(pending, [student.userId]));
    resolve([student]);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    switch (event.key) {
      case "Escape":
        setListOpen(false);
        setActiveIndex(-1);
        return;
      case "ArrowDown":
        event.preventDefault();
        if (!listOpen) setListOpen(true);
        else setActiveIndex((i) => Math.min(i + 1, candidates.length - 1));
        return;
      case "ArrowUp":
        event.preventDefault();
        setActiveIndex((i) => Math.max(i - 1, -1));
        return;
      case "Enter": {
        if (activeIndex < 0) return;
        event.preventDefault();
        const candidate = candidates[activeIndex];
        if (candidate) toggle(candidate);
        return;
      }
    }
  };

  const trimmed = query.trim();
  const activeId = activeIndex >= 0 && candidates[activeIndex] ? `${listId}-option-${activeIndex}` : undefined;
  const showNoMatch = !loading && searched && candidates.length === 0 && trimmed !== "";
  const showNoUsers = !loading && searched && results.length === 0 && trimmed === "";
  const showNoMore = !loading && searched && results.length > 0 && candidates.length === 0 && trimmed === "";

  return (
    <div ref={rootRef} className="relative">
      <Input
        role="combobox"
        aria-label={t("folder.share.searchPlaceholder")}
        placeholder={t("folder.share.searchPlaceholder")}
        aria-expanded={listOpen}
        aria-controls={listId}
        aria-haspopup="listbox"
        aria-autocomplete="list"
        aria-activedescendant={listOpen ? activeId : undefined}
        autoComplete="off"
        value={query}
        onChange={(e) => {
          setQuery(e.target.value);
          setListOpen(true);
        }}
        onClick={() => setListOpen(true)}
        onKeyDown={onKeyDown}
      />
      {listOpen ? (
        // The notes and the Add button sit beside the listbox, not in it: a listbox holds options only.
        <div
          ref={listRef}
          className={cn(
            "absolute inset-x-0 top-full z-50 mt-1 overflow-y-auto rounded-md border bg-popover p-1 text-sm shadow-md",
            compact ? "max-h-80" : "max-h-64",
          )}
        >
          {loading ? (
            <p className="flex items-center gap-2 px-3 py-2 text-muted-foreground">
              <LoaderCircleIcon className="size-4 animate-spin" aria-hidden="true" />
              {t("folder.share.loading")}
            </p>
          ) : null}
          {showNoMatch ? (
            <div className="flex items-center justify-between gap-2 px-3 py-2">
              <span className="min-w-0 truncate text-muted-foreground">
                {t("folder.share.emptyResults", { query: trimmed })}
              </span>
              {onInviteStudents ? (
                <Button
                  type="button"
                  size="sm"
                  variant="outline"
                  onClick={() => {
                    setInviteOpen(true);
                    setListOpen(false);
                  }}
                >
                  <UserPlusIcon className="size-4" aria-hidden="true" />
                  {t("folder.share.add")}
                </Button>
              ) : null}
            </div>
          ) : null}
          {showNoUsers ? <p className="px-3 py-2 text-muted-foreground">{t("folder.share.noUsers")}</p> : null}
          {showNoMore ? <p className="px-3 py-2 text-muted-foreground">{t("folder.share.noMoreUsers")}</p> : null}
          <ul id={listId} role="listbox" aria-multiselectable="true" aria-label={t("folder.share.resultsListLabel")}>
            {rows.before > 0 ? <li role="presentation" aria-hidden="true" style={{ height: rows.before }} /> : null}
            {rows.indexes.map((index) => {
              const student = candidates[index]!;
              return (
                <li
                  key={student.userId}
                  ref={rows.windowed ? rows.measure : undefined}
                  id={`${listId}-option-${index}`}
                  data-index={index}
                  role="option"
                  aria-selected={pendingIds.has(student.userId)}
                  aria-setsize={rows.windowed ? candidates.length : undefined}
                  aria-posinset={rows.windowed ? index + 1 : undefined}
                  // The name holds all the option shows, the e-mail too: two people may share a name.
                  aria-label={t("folder.share.selectUser", { name: `${fullName(student)}, ${student.email}` })}
                  className={cn(
                    "flex cursor-pointer items-center justify-between gap-2 rounded-sm px-3 py-2",
                    index === activeIndex ? "bg-accent text-accent-foreground" : "hover:bg-accent/60",
                  )}
                  onMouseDown={(e) => e.preventDefault()}
                  onClick={() => toggle(student)}
                >
                  <span className="flex min-w-0 flex-col">
                    <span className="truncate font-medium">{fullName(student)}</span>{" "}
                    <span className="truncate text-xs text-muted-foreground">{student.email}</span>
                  </span>
                  {errorUserIds?.has(student.userId) ? (
                    <span className="shrink-0 rounded-full bg-destructive/10 px-2 py-0.5 text-xs text-destructive">
                      {t("folder.share.grantError")}
                    </span>
                  ) : null}
                </li>
              );
            })}
            {rows.after > 0 ? <li role="presentation" aria-hidden="true" style={{ height: rows.after }} /> : null}
          </ul>
          {nextCursor !== null ? (
            <div ref={sentinelRef} className="flex h-6 items-center justify-center">
              {loadingMore ? <LoaderCircleIcon className="size-4 animate-spin" aria-hidden="true" /> : null}
            </div>
          ) : null}
        </div>
      ) : null}
      {onInviteStudents ? (
        <InviteUserDialog
          open={inviteOpen}
          onOpenChange={setInviteOpen}
          initialQuery={query}
          onInvite={onInviteStudents}
          onInvited={(student) => {
            onPendingGrantsChange(appendPending(latest.current.pendingGrants, [student.userId]));
            resolve([student]);
            setListOpen(true);
          }}
          onAlreadyInOrg={() => setListOpen(true)}
        />
      ) : null}
    </div>
  );
}
