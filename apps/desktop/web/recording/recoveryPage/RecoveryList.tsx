// The recovery page's list: search, pages, table or grid, selection with
// bulk recover and discard, and discard all.
import { useEffect, useMemo, useState } from "react";
import { ArrowLeftIcon, RotateCcwIcon, SearchIcon, Trash2Icon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { Input } from "@shell/ui/input";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { EmptyState } from "@shell/ui/lists/emptyState";
import { NativeCheckbox } from "@shell/ui/lists/rowKit";
import { PaginationBar, SelectionActionsBar } from "@shell/ui/lists/bars";
import { ViewToggle, type LibraryView } from "@shell/ui/lists/sections";
import type { UploadRecoveryEntry } from "../../data/recovery/uploadRecoveryStore";
import { RecoveryCard, type RecoveryProgress } from "./RecoveryCard";

export interface RecoveryListProps {
  sessions: UploadRecoveryEntry[];
  onRecover(recoveryId: string, onProgress?: RecoveryProgress): Promise<void>;
  onDiscard(recoveryId: string): void;
  onDiscardAll(): void;
  discardAllDisabled?: boolean;
  onNavigateHome(): void;
}

type Confirm = "selected" | "all" | null;

/** Entries whose title holds the trimmed search text, without regard to case. */
export function filterRecoveryEntries(entries: UploadRecoveryEntry[], search: string): UploadRecoveryEntry[] {
  const q = search.trim().toLowerCase();
  return q ? entries.filter((e) => e.title.toLowerCase().includes(q)) : entries;
}

export function RecoveryList(props: RecoveryListProps) {
  const { sessions, discardAllDisabled = false } = props;
  const { t } = useTranslation();
  const [search, setSearch] = useState("");
  const [view, setView] = useState<LibraryView>("list");
  const [page, setPage] = useState(1);
  const [perPage, setPerPage] = useState(10);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [confirm, setConfirm] = useState<Confirm>(null);

  const filtered = useMemo(() => filterRecoveryEntries(sessions, search), [sessions, search]);
  const pageCount = Math.max(1, Math.ceil(filtered.length / perPage));
  const shownPage = Math.min(page, pageCount);
  const shown = filtered.slice((shownPage - 1) * perPage, shownPage * perPage);

  useEffect(() => {
    setSelected((prev) => {
      const ids = new Set(sessions.map((s) => s.recoveryId));
      const next = new Set([...prev].filter((id) => ids.has(id)));
      return next.size === prev.size ? prev : next;
    });
  }, [sessions]);

  const allShownSelected = shown.length > 0 && shown.every((s) => selected.has(s.recoveryId));
  const mixed = selected.size > 0 && !allShownSelected;
  const takeSelection = () => {
    const ids = [...selected];
    setSelected(new Set());
    return ids;
  };
  const select = (id: string, on: boolean) =>
    setSelected((prev) => {
      const next = new Set(prev);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  const title = t("recovery.title");
  const cards = shown.map((s) => (
    <RecoveryCard
      key={s.recoveryId}
      session={s}
      view={view}
      onRecover={props.onRecover}
      onDiscard={props.onDiscard}
      selected={selected.has(s.recoveryId)}
      onSelectChange={(on) => select(s.recoveryId, on)}
    />
  ));
  const empty = search.trim() ? (
    <EmptyState
      title={t("common.noResults")}
      description={t("common.nothingMatched", { query: search.trim() })}
      colSpan={4}
      variant={view === "grid" ? "grid" : "table"}
    />
  ) : (
    <EmptyState
      title={t("recovery.emptyTitle")}
      description={t("recovery.emptyDescription")}
      colSpan={4}
      variant={view === "grid" ? "grid" : "table"}
    />
  );

  return (
    <div className="flex flex-col gap-4 p-4 sm:p-6" data-recovery-page="">
      <header className="flex flex-wrap items-center gap-2">
        <Button
          type="button"
          variant="ghost"
          className="size-9 min-h-0 min-w-0 p-0"
          aria-label={t("common.back")}
          onClick={props.onNavigateHome}
        >
          <ArrowLeftIcon className="size-4" aria-hidden="true" />
        </Button>
        <h1 className="mr-auto text-lg font-semibold">{title}</h1>
        <div className="relative">
          <SearchIcon
            className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground"
            aria-hidden="true"
          />
          <Input
            value={search}
            onChange={(e) => {
              setSearch(e.target.value);
              setPage(1);
            }}
            placeholder={t("recovery.searchPlaceholder")}
            aria-label={t("recovery.searchPlaceholder")}
            className="w-56 pl-8"
          />
        </div>
        <ViewToggle view={view} onViewChange={setView} />
        {sessions.length > 1 ? (
          <Button variant="outline" size="sm" disabled={discardAllDisabled} onClick={() => setConfirm("all")}>
            <Trash2Icon aria-hidden="true" />
            {t("recovery.discardAll")}
          </Button>
        ) : null}
      </header>

      {view === "list" ? (
        <table aria-label={title} className="w-full table-fixed text-sm">
          <thead>
            <tr className="border-b text-left text-xs text-muted-foreground">
              <th className="w-8 px-2 py-2">
                <NativeCheckbox
                  checked={allShownSelected}
                  indeterminate={mixed}
                  aria-label={t("dashboard.selectAll", { title })}
                  onChange={(e) => setSelected(e.target.checked ? new Set(shown.map((s) => s.recoveryId)) : new Set())}
                />
              </th>
              <th className="px-2 py-2 font-medium">{t("dashboard.name")}</th>
              <th className="hidden w-40 px-2 py-2 font-medium md:table-cell">{t("recovery.cached")}</th>
              <th className="w-64 px-2 py-2 font-medium">{t("recovery.actions")}</th>
            </tr>
          </thead>
          <tbody>{shown.length ? cards : empty}</tbody>
        </table>
      ) : (
        <div role="grid" aria-label={title} className="grid grid-cols-1 gap-3 sm:grid-cols-2 xl:grid-cols-3">
          {shown.length ? cards : empty}
        </div>
      )}

      {filtered.length > 0 ? (
        <PaginationBar
          page={shownPage}
          totalPages={pageCount}
          totalCount={filtered.length}
          perPage={perPage}
          onPageChange={setPage}
          onPerPageChange={(n) => {
            setPerPage(n);
            setPage(1);
          }}
        />
      ) : null}

      <SelectionActionsBar selectedCount={selected.size} onClearSelection={() => setSelected(new Set())}>
        <Button
          variant="ghost"
          size="sm"
          onClick={() => void Promise.all(takeSelection().map((id) => props.onRecover(id)))}
        >
          <RotateCcwIcon aria-hidden="true" />
          {t("recovery.recover")}
        </Button>
        <Button variant="ghost" size="sm" onClick={() => setConfirm("selected")}>
          <Trash2Icon aria-hidden="true" />
          {t("recovery.discard")}
        </Button>
      </SelectionActionsBar>

      <ConfirmDialog
        open={confirm !== null}
        onOpenChange={(open) => !open && setConfirm(null)}
        title={t(confirm === "all" ? "recovery.discardAllTitle" : "recovery.discardSelectedTitle")}
        description={t(confirm === "all" ? "recovery.discardAllMessage" : "recovery.discardConfirmMessage")}
        cancelLabel={t("recovery.confirmNo")}
        confirmLabel={t("recovery.confirmYes")}
        confirmVariant="destructive"
        onConfirm={() => {
          if (confirm === "all") props.onDiscardAll();
          else for (const id of takeSelection()) props.onDiscard(id);
          setConfirm(null);
        }}
      />
    </div>
  );
}
