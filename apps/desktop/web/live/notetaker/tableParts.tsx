// Pieces both note-taker tables share: the status pill, the sort header and the
// collapsible section head.
import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { ChevronDownIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { TableHead, TableHeader, TableRow } from "@shell/ui/table";
import { ariaSortValue, sortHint, sortIcon } from "@shell/ui/lists/header";
import { type SortState } from "@shell/ui/lists/sort";
import type { Badge, BadgeColour } from "./noteTakerModel";

const PILL: Record<BadgeColour, string> = {
  success: "bg-status-success-subtle text-status-success-foreground",
  info: "bg-status-info-subtle text-status-info-foreground",
  warning: "bg-status-warning-subtle text-status-warning-foreground",
  error: "bg-status-error-subtle text-status-error-foreground",
  accent: "bg-status-accent-subtle text-status-accent",
  muted: "bg-muted text-muted-foreground",
};

export function StatusPill({ badge }: { badge: Badge }) {
  const { t } = useTranslation();
  return (
    <span
      data-colour={badge.colour}
      className={cn(
        "inline-flex items-center whitespace-nowrap rounded-full px-2 py-0.5 text-xs font-semibold",
        PILL[badge.colour],
      )}
    >
      {badge.labelKey ? t(badge.labelKey) : badge.text}
    </span>
  );
}

export function SortHeader({
  column,
  labelKey,
  sort,
  onSort,
  className,
}: {
  column: string;
  labelKey: string;
  sort: SortState;
  onSort(key: string): void;
  className?: string;
}) {
  const { t } = useTranslation();
  const label = t(labelKey);
  const active = sort.key === column && sort.direction !== null;
  return (
    <TableHead aria-sort={ariaSortValue(sort, column)} className={className}>
      <Tooltip delayDuration={300}>
        <TooltipTrigger asChild>
          <button
            type="button"
            aria-label={t("noteTaker.sortByColumn", { column: label })}
            onClick={() => onSort(column)}
            className={cn("inline-flex items-center gap-1 rounded-sm", active && "font-semibold text-foreground")}
          >
            {label}
            {sortIcon(sort, column)}
          </button>
        </TooltipTrigger>
        <TooltipContent side="bottom" sideOffset={4}>
          {sortHint(sort, column, label)}
        </TooltipContent>
      </Tooltip>
    </TableHead>
  );
}

/**
 * A group with a heading button that opens and closes its table area. It
 * starts open and closes itself once, the first time loading ends with nothing
 * to show; a user who opens it again keeps it open.
 */
export function CollapsibleSection({
  heading,
  loading,
  empty,
  emptyHint,
  children,
}: {
  heading: string;
  loading: boolean;
  empty: boolean;
  /** Beside the closed head of an empty section. */
  emptyHint: string;
  children: ReactNode;
}) {
  const areaId = useId();
  const [expanded, setExpanded] = useState(true);
  const settled = useRef(false);
  useEffect(() => {
    if (loading || settled.current) return;
    settled.current = true;
    if (empty) setExpanded(false);
  }, [loading, empty]);
  const button = (
    <button
      type="button"
      aria-expanded={expanded}
      aria-controls={areaId}
      onClick={() => setExpanded((e) => !e)}
      className="flex items-center gap-2 rounded-md py-1 text-left"
    >
      <ChevronDownIcon
        aria-hidden="true"
        className={cn("size-4 transition-transform duration-300", !expanded && "-rotate-90")}
      />
      <h2 className="text-base font-semibold">{heading}</h2>
    </button>
  );
  const hint = !expanded && !loading && empty;
  return (
    <section role="group" aria-label={heading} className="flex flex-col gap-2">
      {/* One tree either way, so the head keeps its focus when the hint comes or goes. */}
      <Tooltip delayDuration={300}>
        <TooltipTrigger asChild>{button}</TooltipTrigger>
        {hint ? (
          <TooltipContent side="right" sideOffset={8}>
            {emptyHint}
          </TooltipContent>
        ) : null}
      </Tooltip>
      <div id={areaId} hidden={!expanded}>
        {children}
      </div>
    </section>
  );
}

export interface SortColumn {
  key: string;
  labelKey: string;
  className: string;
}

/** The header row of sortable columns, with any trailing header cells. */
export function SortHeaderRow({
  columns,
  sort,
  onSort,
  children,
}: {
  columns: readonly SortColumn[];
  sort: SortState;
  onSort(key: string): void;
  children?: ReactNode;
}) {
  return (
    <TableHeader>
      <TableRow>
        {columns.map((c) => (
          <SortHeader
            key={c.key}
            column={c.key}
            labelKey={c.labelKey}
            sort={sort}
            onSort={onSort}
            className={c.className}
          />
        ))}
        {children}
      </TableRow>
    </TableHeader>
  );
}
