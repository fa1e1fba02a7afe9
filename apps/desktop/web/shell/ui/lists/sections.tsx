// The frame of a library section and the small pieces round it: view switch,
// View All entry, action tile, loading placeholder.
import * as React from "react";
import { ChevronDownIcon, ChevronRightIcon, LayoutListIcon, ListIcon } from "lucide-react";
import { focusRing } from "@shell/config/constants";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Skeleton } from "@shell/ui/skeleton";
import { Table, TableBody, TableHead, TableHeader, TableRow } from "@shell/ui/table";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import type { LibraryColumn } from "./columns";
import { ariaSortValue, sortHint, sortIcon } from "./header";
import { LoadFailed } from "./loadFailed";
import { NativeCheckbox, headerLeadCellClass, spacerCellClass } from "./rowKit";
import { nextSort, type SortState } from "./sort";

export type LibraryView = "list" | "grid";

/** "section-" and the title in lower case, each run of white space one "-". */
export const sectionHeadingId = (title: string): string => `section-${title.toLowerCase().replace(/\s+/g, "-")}`;

export function ViewToggle({ view, onViewChange }: { view: LibraryView; onViewChange: (view: LibraryView) => void }) {
  const { t } = useTranslation();
  const item = (value: LibraryView, label: string, icon: React.ReactNode) => (
    <Tooltip>
      <TooltipTrigger asChild>
        <button
          type="button"
          aria-label={label}
          aria-pressed={view === value}
          onClick={() => onViewChange(value)}
          className={cn(
            "inline-flex h-7 w-8 items-center justify-center rounded-md transition-colors [&_svg]:size-4",
            focusRing,
            view === value ? "bg-card text-primary shadow-sm" : "text-muted-foreground hover:text-foreground",
          )}
        >
          {icon}
        </button>
      </TooltipTrigger>
      <TooltipContent side="bottom" sideOffset={4}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
  return (
    <TooltipProvider delayDuration={300}>
      <div className="inline-flex items-center gap-0.5 rounded-lg bg-muted p-0.5">
        {item("grid", t("dashboard.gridView"), <LayoutListIcon aria-hidden="true" />)}
        {item("list", t("dashboard.listView"), <ListIcon aria-hidden="true" />)}
      </div>
    </TooltipProvider>
  );
}

function Count({ count }: { count: number }) {
  return <span className="font-normal text-muted-foreground tabular-nums">({count})</span>;
}

export function ViewAllButton({
  title,
  count,
  onViewAll,
}: {
  title: string;
  /** Absent until the list is there. */
  count?: number;
  onViewAll: () => void;
}) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      aria-label={t("common.viewAllLabel", { title })}
      onClick={onViewAll}
      className={cn(
        "flex w-full items-center justify-between gap-2 rounded-xl border bg-card px-4 py-3 text-left",
        focusRing,
      )}
    >
      <span className="min-w-0 truncate font-medium">
        {title} {count !== undefined ? <Count count={count} /> : null}
      </span>
      <span className="flex shrink-0 items-center gap-1 text-xs text-muted-foreground">
        {t("common.viewAll")}
        <ChevronRightIcon className="size-3.5" aria-hidden="true" />
      </span>
    </button>
  );
}

export function DashboardActionTile({
  label,
  subtitle,
  tooltip,
  icon,
  onClick,
  className,
  buttonAttributes,
}: {
  label: string;
  subtitle?: string;
  tooltip: string;
  icon: React.ReactNode;
  onClick: () => void;
  className?: string;
  buttonAttributes?: React.ButtonHTMLAttributes<HTMLButtonElement> & Record<`data-${string}`, string | undefined>;
}) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <button
          {...buttonAttributes}
          type="button"
          onClick={onClick}
          // Named by its visible label and subtitle, whatever the caller passes.
          aria-label={undefined}
          className={cn(
            "group/tile flex w-full flex-col items-center gap-2 rounded-2xl p-4 text-center transition-all duration-200 hover:shadow-lg sm:w-56 sm:flex-row sm:rounded-xl sm:text-left",
            "motion-safe:hover:-translate-y-0.5 motion-safe:active:scale-95",
            focusRing,
            className,
          )}
        >
          <span
            aria-hidden="true"
            className="inline-flex size-10 shrink-0 items-center justify-center rounded-lg bg-[color-mix(in_oklab,var(--palette-plum-ink-900)_12%,transparent)] transition-transform duration-200 group-hover/tile:rotate-12 sm:size-11 [&_svg]:size-6"
          >
            {icon}
          </span>
          <span className="flex min-w-0 flex-col">
            <span className="font-bold">{label}</span>
            {subtitle ? <span className="hidden text-xs opacity-80 sm:inline">{subtitle}</span> : null}
          </span>
        </button>
      </TooltipTrigger>
      <TooltipContent side="bottom" sideOffset={6}>
        {tooltip}
      </TooltipContent>
    </Tooltip>
  );
}

export function LibrarySkeleton({ rows }: { rows: number }) {
  const { t } = useTranslation();
  return (
    <div role="status" aria-label={t("common.loading")}>
      <div aria-hidden="true">
        <div className="flex h-10 items-center justify-between">
          <Skeleton className="h-3 w-24" />
          <div className="flex gap-14">
            <Skeleton className="h-3 w-20" />
            <Skeleton className="h-3 w-20" />
            <Skeleton className="h-3 w-20" />
          </div>
        </div>
        <div className="flex flex-col gap-2">
          {Array.from({ length: rows }, (_, i) => (
            <div key={i} data-slot="skeleton-row" className="flex items-center gap-4 rounded-xl bg-card p-5">
              <Skeleton className="size-11 rounded-lg" />
              <div className="flex flex-1 flex-col gap-2">
                <Skeleton className="h-4 w-2/5 max-w-64" />
                <Skeleton className="h-3 w-24" />
              </div>
              <Skeleton className="hidden h-6 w-24 rounded-full sm:block" />
              <Skeleton className="hidden h-4 w-28 md:block" />
              <Skeleton className="size-7 rounded-lg" />
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}

const HEADER_CONTROLS = "button, input";

export interface LibrarySectionProps {
  title: string;
  count?: number;
  children?: React.ReactNode;
  columns: readonly LibraryColumn[];
  footer?: React.ReactNode;
  allSelected?: boolean;
  someSelected?: boolean;
  onSelectAll?: (checked: boolean) => void;
  selectAllDisabled?: boolean;
  sort?: SortState;
  onSortChange?: (sort: SortState) => void;
  disabledSortKeys?: readonly string[];
  disabledSortLabel?: string;
  isReadOnly?: boolean;
  currentView: LibraryView;
  onViewChange: (view: LibraryView) => void;
  /** A full-page list has no View all. */
  onViewAll?: () => void;
  /** Until the list is there its count is not shown: a count of 0 would be a guess. */
  loading?: boolean;
  loadingRows?: number;
  /** The load failed: a retry in place of the rows, never the empty state. */
  loadFailed?: boolean;
  onRetry?: () => void;
  /** A full-page list has its own heading and view switch above the table. */
  showHeader?: boolean;
  /** Further attributes of the section element, such as tour markers. */
  sectionAttributes?: Record<`data-${string}`, string | undefined>;
}

export function LibrarySection({
  title,
  count,
  children,
  columns,
  footer,
  allSelected = false,
  someSelected = false,
  onSelectAll,
  selectAllDisabled = false,
  sort,
  onSortChange,
  disabledSortKeys = [],
  disabledSortLabel,
  isReadOnly = false,
  currentView,
  onViewChange,
  onViewAll,
  loading = false,
  loadingRows = 5,
  loadFailed = false,
  onRetry,
  showHeader = true,
  sectionAttributes,
}: LibrarySectionProps) {
  const { t } = useTranslation();
  const [expanded, setExpanded] = React.useState(true);
  const headingId = sectionHeadingId(title);
  const contentId = `${headingId}-content`;
  const view: LibraryView = currentView === "grid" ? "grid" : "list";
  const showSelectAll = !!onSelectAll && !isReadOnly;
  const mixed = someSelected && !allSelected;
  const headerRowRef = React.useRef<HTMLTableRowElement>(null);

  const setHeaderTabbing = (value: number) => {
    const controls = Array.from(headerRowRef.current?.querySelectorAll<HTMLElement>(HEADER_CONTROLS) ?? []);
    for (const c of controls) c.tabIndex = value;
    return controls;
  };
  const onHeaderKeyDown = (e: React.KeyboardEvent) => {
    const row = headerRowRef.current;
    if (!row) return;
    if (e.target === row) {
      if (e.key === "Enter" || (e.key === "Tab" && !e.shiftKey)) {
        const controls = setHeaderTabbing(0);
        if (controls.length === 0) return;
        e.preventDefault();
        controls[0]!.focus();
      }
    } else if (e.key === "Escape") {
      e.preventDefault();
      setHeaderTabbing(-1);
      row.focus();
    }
  };

  const selectAllBox = (inHeader: boolean) => (
    <NativeCheckbox
      checked={allSelected}
      indeterminate={mixed}
      disabled={selectAllDisabled}
      tabIndex={inHeader ? -1 : undefined}
      aria-label={t("dashboard.selectAll", { title })}
      onChange={(e) => onSelectAll?.(e.target.checked)}
      onKeyDown={
        inHeader
          ? (e) => {
              if (e.key !== "Enter") return;
              e.preventDefault();
              if (!selectAllDisabled) onSelectAll?.(!allSelected);
            }
          : undefined
      }
    />
  );

  const headerLabel = (column: LibraryColumn) => {
    const label = t(column.labelKey);
    if (!column.sortable || !onSortChange) return <span>{label}</span>;
    const disabled = disabledSortKeys.includes(column.key);
    const active = !!sort && sort.key === column.key && sort.direction !== null;
    const name = disabled && disabledSortLabel ? disabledSortLabel : t("dashboard.sortBy", { column: label });
    const hint = disabled && disabledSortLabel ? disabledSortLabel : sortHint(sort, column.key, label);
    return (
      <Tooltip>
        <TooltipTrigger asChild>
          <button
            type="button"
            tabIndex={-1}
            aria-label={name}
            aria-disabled={disabled || undefined}
            onClick={() => {
              if (!disabled) onSortChange(nextSort(sort, column.key));
            }}
            className={cn(
              "inline-flex items-center gap-1 rounded-sm uppercase",
              focusRing,
              active ? "text-foreground" : "text-muted-foreground",
              disabled && "cursor-not-allowed opacity-50",
            )}
          >
            {label}
            {sortIcon(sort, column.key)}
          </button>
        </TooltipTrigger>
        <TooltipContent side="bottom" sideOffset={4}>
          {hint}
        </TooltipContent>
      </Tooltip>
    );
  };

  const table = (
    <Table aria-label={title} className="border-separate border-spacing-y-2">
      <caption className="sr-only">{t("dashboard.tableDescription", { title })}</caption>
      <TableHeader className="[&_tr]:border-b-0">
        <TableRow
          ref={headerRowRef}
          tabIndex={0}
          aria-label={`${title} table headers, sort controls`}
          className={cn("border-0 outline-none hover:bg-transparent", focusRing)}
          onKeyDown={onHeaderKeyDown}
          onFocus={(e) => {
            if (e.target === headerRowRef.current) setHeaderTabbing(-1);
          }}
        >
          <TableHead className={spacerCellClass} />
          {columns.map((column, i) => {
            const sortable = !!column.sortable && !!onSortChange;
            return (
              <TableHead
                key={column.key}
                aria-sort={sortable ? ariaSortValue(sort, column.key) : undefined}
                className={cn(
                  "h-auto pb-2 text-[0.6875rem] font-semibold tracking-widest text-muted-foreground uppercase",
                  i === 0 && "border-l border-transparent pl-0 xs:pl-1 md:pl-2",
                  column.className,
                )}
              >
                {i === 0 ? (
                  <div className={headerLeadCellClass}>
                    {showSelectAll && view === "list" ? selectAllBox(true) : null}
                    {headerLabel(column)}
                  </div>
                ) : (
                  headerLabel(column)
                )}
              </TableHead>
            );
          })}
          <TableHead className="h-auto w-14 pb-2 text-[0.6875rem] font-semibold tracking-widest text-muted-foreground uppercase">
            {t("dashboard.actions")}
          </TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>{children}</TableBody>
    </Table>
  );

  const grid = (
    <div className="flex flex-col gap-3">
      {showSelectAll ? (
        <label className="flex items-center gap-2 text-sm text-muted-foreground">
          {selectAllBox(false)}
          {t("dashboard.selectAll", { title })}
        </label>
      ) : null}
      <div role="grid" aria-label={title} className="grid grid-cols-5 gap-4">
        <div role="row" className="contents">
          {children}
        </div>
      </div>
    </div>
  );

  return (
    <section aria-label={title} className="flex flex-col gap-2" {...sectionAttributes}>
      {showHeader ? (
        <div className="flex items-center justify-between gap-2">
          <button
            type="button"
            aria-expanded={expanded}
            aria-controls={contentId}
            onClick={() => setExpanded((x) => !x)}
            className={cn("flex min-w-0 items-center gap-2 rounded-md text-left", focusRing)}
          >
            <ChevronDownIcon
              aria-hidden="true"
              className={cn("size-4 shrink-0 transition-transform duration-200", !expanded && "-rotate-90")}
            />
            <h2 id={headingId} className="truncate text-base font-semibold">
              {title} {count !== undefined && !loading && !loadFailed ? <Count count={count} /> : null}
            </h2>
          </button>
          <div className="flex shrink-0 items-center gap-2">
            {onViewAll ? (
              <button
                type="button"
                aria-label={t("common.viewAllLabel", { title })}
                onClick={onViewAll}
                className={cn(
                  "inline-flex items-center gap-0.5 rounded-md px-2 py-1 text-[13px] font-semibold text-primary hover:bg-primary/10",
                  focusRing,
                )}
              >
                {t("common.viewAll")}
                <ChevronRightIcon className="size-3.5" aria-hidden="true" />
              </button>
            ) : null}
            <ViewToggle view={view} onViewChange={onViewChange} />
          </div>
        </div>
      ) : null}
      <div
        id={contentId}
        data-expanded={expanded}
        className={cn(
          "grid transition-[grid-template-rows] duration-200 ease-out",
          expanded ? "grid-rows-[1fr]" : "grid-rows-[0fr]",
        )}
      >
        {/* The columns of a folder table show by the width the table has, not the window's:
            the sidebar takes a share of the window that the viewport does not tell. */}
        <div className="@container min-h-0 overflow-hidden" inert={!expanded}>
          <TooltipProvider>
            {loadFailed ? (
              <LoadFailed onRetry={onRetry} />
            ) : loading ? (
              <LibrarySkeleton rows={loadingRows} />
            ) : view === "grid" ? (
              grid
            ) : (
              table
            )}
          </TooltipProvider>
          {loadFailed ? null : footer}
        </div>
      </div>
    </section>
  );
}
