// The floating selection toolbars and the pager of the library lists.
import * as React from "react";
import { ArchiveIcon, ChevronLeftIcon, ChevronRightIcon, FolderInputIcon, MinusIcon, PencilIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { focusRing } from "@shell/config/constants";
import { Button } from "@shell/ui/button";
import { Spinner } from "@shell/ui/spinner";
import { perPageOptions } from "./sort";

const frame =
  "pointer-events-auto fixed bottom-6 left-1/2 z-50 flex -translate-x-1/2 items-center gap-2 rounded-xl border bg-card px-3 py-2 text-sm text-card-foreground shadow-lg";

function ClearAndCount({ selectedCount, onClearSelection }: { selectedCount: number; onClearSelection: () => void }) {
  const { t } = useTranslation();
  return (
    <div className="flex items-center gap-2">
      <button
        type="button"
        aria-label={t("dashboard.clearSelection")}
        onClick={onClearSelection}
        className={cn(
          "inline-flex size-6 items-center justify-center rounded-md bg-primary text-primary-foreground",
          focusRing,
        )}
      >
        <MinusIcon className="size-3.5" aria-hidden="true" />
      </button>
      <span className="font-medium whitespace-nowrap tabular-nums">
        {t("common.selected", { count: selectedCount })}
      </span>
    </div>
  );
}

/**
 * The one floating selection bar of the lists: the count with its clear button
 * and the page's own actions, or the work under way while it runs.
 */
export function SelectionActionsBar({
  selectedCount,
  onClearSelection,
  isLoading = false,
  loadingLabel = "",
  className,
  children,
}: {
  selectedCount: number;
  onClearSelection: () => void;
  isLoading?: boolean;
  loadingLabel?: string;
  className?: string;
  children: React.ReactNode;
}) {
  const { t } = useTranslation();
  if (isLoading) {
    return (
      <div role="status" className={frame}>
        <Spinner className="size-4" />
        <span>{loadingLabel}</span>
      </div>
    );
  }
  if (selectedCount === 0) return null;
  return (
    <div role="toolbar" aria-label={t("dashboard.selectionActions")} className={cn(frame, className)}>
      <ClearAndCount selectedCount={selectedCount} onClearSelection={onClearSelection} />
      <div className="flex items-center gap-1">{children}</div>
    </div>
  );
}

/** The bar of a library list: Rename for one item, Move and Archive. */
export function SelectionBar({
  selectedCount,
  isLoading,
  loadingLabel,
  onClearSelection,
  onRename,
  onMove,
  onArchive,
  showMove = true,
}: {
  selectedCount: number;
  isLoading: boolean;
  loadingLabel: string;
  onClearSelection: () => void;
  onRename: () => void;
  onMove: () => void;
  onArchive: () => void;
  /** Folders go into no folder: a folder-only list offers no Move. */
  showMove?: boolean;
}) {
  const { t } = useTranslation();
  return (
    <SelectionActionsBar
      selectedCount={selectedCount}
      onClearSelection={onClearSelection}
      isLoading={isLoading}
      loadingLabel={loadingLabel}
      className="flex-col xs:flex-row"
    >
      {selectedCount === 1 ? (
        <Button variant="ghost" size="sm" onClick={onRename}>
          <PencilIcon aria-hidden="true" />
          {t("common.rename")}
        </Button>
      ) : null}
      {showMove ? (
        <Button variant="ghost" size="sm" onClick={onMove}>
          <FolderInputIcon aria-hidden="true" />
          {t("common.move")}
        </Button>
      ) : null}
      <Button variant="ghost" size="sm" onClick={onArchive}>
        <ArchiveIcon aria-hidden="true" />
        {t("common.archive")}
      </Button>
    </SelectionActionsBar>
  );
}

export function PaginationBar({
  page,
  totalPages,
  totalCount,
  perPage,
  onPageChange,
  onPerPageChange,
  showTotal = true,
  options = perPageOptions,
  perPageLabel,
}: {
  page: number;
  totalPages: number;
  totalCount: number;
  perPage: number;
  onPageChange: (page: number) => void;
  onPerPageChange: (perPage: number) => void;
  showTotal?: boolean;
  /** The page sizes offered; the library's own by default. */
  options?: readonly number[];
  /** The list box's accessible name, when not the library's. */
  perPageLabel?: string;
}) {
  const { t } = useTranslation();
  const selectId = React.useId();
  return (
    <div
      data-slot="pagination-bar"
      className="flex flex-wrap items-center justify-between gap-2 pt-2 text-xs text-muted-foreground"
    >
      {showTotal ? <span className="tabular-nums">{t("dashboard.total", { count: totalCount })}</span> : <span />}
      <div className="flex items-center gap-3">
        <div className="flex items-center gap-1.5">
          <label htmlFor={selectId}>{t("dashboard.show")}</label>
          <select
            id={selectId}
            aria-label={perPageLabel ?? t("dashboard.sessionsPerPage")}
            value={perPage}
            onChange={(e) => onPerPageChange(Number(e.target.value))}
            className={cn("h-7 rounded-md border bg-background px-1.5 text-foreground", focusRing)}
          >
            {options.map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
          <span>{t("dashboard.perPage")}</span>
        </div>
        {totalPages > 1 ? (
          <div className="flex items-center gap-1">
            <Button
              variant="ghost"
              size="xs"
              aria-label={t("dashboard.previousPage")}
              disabled={page <= 1}
              onClick={() => onPageChange(page - 1)}
            >
              <ChevronLeftIcon aria-hidden="true" />
            </Button>
            <span className="tabular-nums">{t("dashboard.page", { page, total: totalPages })}</span>
            <Button
              variant="ghost"
              size="xs"
              aria-label={t("dashboard.nextPage")}
              disabled={page >= totalPages}
              onClick={() => onPageChange(page + 1)}
            >
              <ChevronRightIcon aria-hidden="true" />
            </Button>
          </div>
        ) : null}
      </div>
    </div>
  );
}
