// The building blocks of a library list row and the keyboard model that rows
// and cards share.
import * as React from "react";
import { checkboxClass } from "@shell/config/constants";
import { cn } from "@shell/lib/cn";
import { IconTile } from "@shell/ui/icon-tile";

export const spacerCellClass = "w-0 p-0 sm:p-0 md:p-0";
export const headerLeadCellClass = "flex items-center gap-2";
export const leadCellEdgeClass = "rounded-l-lg border-l";
export const trailCellEdgeClass = "rounded-r-lg border-r";

/** One state background for every cell, so the row reads as one band. */
export function rowCellClass({
  selected = false,
  dragOver = false,
}: { selected?: boolean; dragOver?: boolean } = {}): string {
  return cn(
    "border-y px-1 py-0 whitespace-nowrap transition-colors xs:py-1.5 sm:py-2 md:px-2 md:py-2.5",
    dragOver
      ? "border-primary bg-primary/20"
      : selected
        ? "border-primary/20 bg-card"
        : "border-transparent group-hover/row:bg-muted/60 group-focus-within/row:bg-muted/60",
  );
}

const CONTROLS = "input, button";

function setControlsTabIndex(row: HTMLElement, value: number): HTMLElement[] {
  const controls = Array.from(row.querySelectorAll<HTMLElement>(CONTROLS));
  for (const c of controls) c.tabIndex = value;
  return controls;
}

/**
 * Rows and cards are single tab stops: Enter opens, Space toggles the
 * selection, ArrowRight enters the item's controls, Escape or ArrowLeft returns.
 */
export function useRowKeyboard(
  rowRef: React.RefObject<HTMLElement | null>,
  { onActivate, onToggleSelect }: { onActivate: () => void; onToggleSelect?: () => void },
) {
  const onKeyDown = React.useCallback(
    (e: React.KeyboardEvent) => {
      const row = rowRef.current;
      if (!row) return;
      if (e.target === row) {
        if (e.key === "Enter") {
          e.preventDefault();
          onActivate();
        } else if (e.key === " " && onToggleSelect) {
          e.preventDefault();
          onToggleSelect();
        } else if (e.key === "ArrowRight") {
          e.preventDefault();
          const controls = setControlsTabIndex(row, 0);
          controls[0]?.focus();
        }
        return;
      }
      if (row.contains(e.target as Node) && (e.key === "Escape" || e.key === "ArrowLeft")) {
        e.preventDefault();
        setControlsTabIndex(row, -1);
        row.focus();
      }
    },
    [rowRef, onActivate, onToggleSelect],
  );
  const onFocus = React.useCallback(
    (e: React.FocusEvent) => {
      const row = rowRef.current;
      if (row && e.target === row) setControlsTabIndex(row, -1);
    },
    [rowRef],
  );
  return { onKeyDown, onFocus };
}

/**
 * A native check box; `indeterminate` is set on the element after every render,
 * so the mixed state survives a new element (a view switch, the end of loading).
 */
export function NativeCheckbox({
  indeterminate = false,
  className,
  ...props
}: Omit<React.ComponentProps<"input">, "type"> & { indeterminate?: boolean }) {
  const ref = React.useRef<HTMLInputElement>(null);
  React.useLayoutEffect(() => {
    if (ref.current) ref.current.indeterminate = indeterminate;
  });
  return (
    <input
      ref={ref}
      type="checkbox"
      className={cn(checkboxClass, props.disabled && "cursor-not-allowed opacity-40", className)}
      {...props}
    />
  );
}

export function SelectionCheckbox({
  checked,
  disabled = false,
  onCheckedChange,
  ariaLabel,
  tabIndex = -1,
  className,
}: {
  checked: boolean;
  disabled?: boolean;
  onCheckedChange: (checked: boolean) => void;
  ariaLabel: string;
  tabIndex?: number;
  className?: string;
}) {
  return (
    <NativeCheckbox
      checked={checked}
      disabled={disabled}
      aria-label={ariaLabel}
      tabIndex={tabIndex}
      className={className}
      onChange={(e) => onCheckedChange(e.target.checked)}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        if (e.key !== "Enter") return;
        e.preventDefault();
        e.stopPropagation();
        if (!disabled) onCheckedChange(!checked);
      }}
    />
  );
}

/** The check box and drag handle; no click in here reaches the row. */
export function SelectionCell({ checkbox, dragHandle }: { checkbox?: React.ReactNode; dragHandle?: React.ReactNode }) {
  return (
    <div
      data-slot="selection-cell"
      className="flex items-center gap-1 self-stretch pl-1"
      onClick={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
    >
      {checkbox}
      {dragHandle}
    </div>
  );
}

export function RowLeadCell({
  selection,
  icon,
  iconClassName,
  children,
  selected = false,
  dragOver = false,
  cellClassName,
  contentClassName,
}: {
  selection?: React.ReactNode;
  icon?: React.ReactNode;
  iconClassName?: string;
  children?: React.ReactNode;
  selected?: boolean;
  dragOver?: boolean;
  cellClassName?: string;
  contentClassName?: string;
}) {
  return (
    <td
      className={cn(rowCellClass({ selected, dragOver }), leadCellEdgeClass, "pr-2 pl-0 align-middle", cellClassName)}
    >
      <div className={cn("flex min-w-0 items-center gap-2", contentClassName)}>
        {selection}
        {icon ? (
          <IconTile hideBelowXs className={iconClassName}>
            {icon}
          </IconTile>
        ) : null}
        {children}
      </div>
    </td>
  );
}

/** A plain row for lists without keyboard or drop handling; the cells carry the states. */
export function RowShell({
  children,
  rowProps,
  rowRef,
}: {
  children: React.ReactNode;
  rowProps?: React.ComponentProps<"tr">;
  rowRef?: React.Ref<HTMLTableRowElement>;
}) {
  return (
    <tr ref={rowRef} {...rowProps} className={cn("group/row", rowProps?.className)}>
      {children}
    </tr>
  );
}

/**
 * A card's check box in its top-left corner, out of the tab order; shown while
 * the card is selected, hovered or focused, dimmed while disabled. Enter on it
 * does nothing special, and no click in its corner reaches the card.
 */
export function CardCheckbox({
  checked,
  disabled = false,
  ariaLabel,
  onCheckedChange,
}: {
  checked: boolean;
  disabled?: boolean;
  ariaLabel: string;
  onCheckedChange: (checked: boolean) => void;
}) {
  const stop = (e: React.SyntheticEvent) => e.stopPropagation();
  return (
    <div className="absolute top-0 left-0 flex size-8 items-center justify-center" onClick={stop} onMouseDown={stop}>
      <NativeCheckbox
        checked={checked}
        disabled={disabled}
        tabIndex={-1}
        aria-label={ariaLabel}
        onChange={(e) => onCheckedChange(e.target.checked)}
        className={cn(
          !checked && !disabled && "opacity-0 group-hover/card:opacity-100 group-focus-within/card:opacity-100",
        )}
      />
    </div>
  );
}
