// Pieces both note-taker tables share: the status pill, the sort header and the
// collapsible section head.
import type { ReactNode } from "react";
import { ChevronDownIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { TableHead } from "@shell/ui/table";
import { ariaSortValue, sortHint, sortIcon, type SortState } from "../../library";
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

export function SectionHead({
  expanded,
  onToggle,
  heading,
  emptyHint,
  controls,
}: {
  expanded: boolean;
  onToggle(): void;
  heading: string;
  /** Shown beside the collapsed head of an empty section. */
  emptyHint: string | null;
  controls: string;
}) {
  const button = (
    <button
      type="button"
      aria-expanded={expanded}
      aria-controls={controls}
      onClick={onToggle}
      className="flex items-center gap-2 rounded-md py-1 text-left"
    >
      <ChevronDownIcon
        aria-hidden="true"
        className={cn("size-4 transition-transform duration-300", !expanded && "-rotate-90")}
      />
      <h2 className="text-base font-semibold">{heading}</h2>
    </button>
  );
  // One tree either way, so the head keeps its focus when the hint comes or goes.
  return (
    <Tooltip delayDuration={300}>
      <TooltipTrigger asChild>{button}</TooltipTrigger>
      {emptyHint ? (
        <TooltipContent side="right" sideOffset={8}>
          {emptyHint}
        </TooltipContent>
      ) : null}
    </Tooltip>
  );
}

/** The table area that opens and closes under a section head. */
export function Collapsible({ id, expanded, children }: { id: string; expanded: boolean; children: ReactNode }) {
  return (
    <div
      id={id}
      hidden={!expanded}
      className={cn(
        "grid transition-[grid-template-rows] duration-300",
        expanded ? "grid-rows-[1fr]" : "grid-rows-[0fr]",
      )}
    >
      <div className="min-h-0 overflow-hidden">{children}</div>
    </div>
  );
}
