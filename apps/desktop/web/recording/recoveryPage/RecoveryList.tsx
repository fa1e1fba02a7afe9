// The recovery page's list: search, pages and selection on the list table,
// table or grid, bulk recover and discard, and discard all.
import { useState } from "react";
import { ArrowLeftIcon, RotateCcwIcon, SearchIcon, Trash2Icon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { Input } from "@shell/ui/input";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { EmptyState } from "@shell/ui/lists/emptyState";
import { NativeCheckbox } from "@shell/ui/lists/rowKit";
import { PaginationBar, SelectionActionsBar } from "@shell/ui/lists/bars";
import { useListTable } from "@shell/ui/lists/listTable";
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

const NO_SORT_KEYS: readonly string[] = [];
const noValue = () => null;
const recoveryId = (e: UploadRecoveryEntry) => e.recoveryId;
const titleMatches = (e: UploadRecoveryEntry, needle: string) => e.title.toLowerCase().includes(needle);

export function RecoveryList(props: RecoveryListProps) {
  const { sessions, discardAllDisabled = false } = props;
  const { t } = useTranslation();
  const [view, setView] = useState<LibraryView>("list");
  const [confirm, setConfirm] = useState<Confirm>(null);
  // Search, pages and a selection that drops entries gone from the cache.
  const list = useListTable({
    items: sessions,
    getId: recoveryId,
    sortKeys: NO_SORT_KEYS,
    valueOf: noValue,
    matches: titleMatches,
    pageSize: 10,
  });
  const { query: search, selected } = list;
  const shown = list.pageItems;
  const allShownSelected = list.allOnPageSelected;
  const mixed = selected.size > 0 && !allShownSelected;
  const takeSelection = () => {
    const ids = [...selected];
    list.clearSelection();
    return ids;
  };

  const title = t("recovery.title");
  const cards = shown.map((s) => (
    <RecoveryCard
      key={s.recoveryId}
      session={s}
      view={view}
      onRecover={props.onRecover}
      onDiscard={props.onDiscard}
      selected={selected.has(s.recoveryId)}
      onSelectChange={(on) => list.setSelected(s.recoveryId, on)}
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
            onChange={(e) => list.setQuery(e.target.value)}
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
                  onChange={(e) => list.selectPage(e.target.checked)}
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

      {list.shown.length > 0 ? (
        <PaginationBar
          page={list.page}
          totalPages={list.pages}
          totalCount={list.shown.length}
          perPage={list.pageSize}
          onPageChange={list.setPage}
          onPerPageChange={list.setPageSize}
        />
      ) : null}

      <SelectionActionsBar selectedCount={selected.size} onClearSelection={list.clearSelection}>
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
