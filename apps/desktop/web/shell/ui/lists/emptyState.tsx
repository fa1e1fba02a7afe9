// The empty block of the lists, as a table row, a grid cell or a whole page's
// list; a failed load is never this (loadFailed.tsx).
import * as React from "react";
import { PlusIcon } from "lucide-react";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";

export function EmptyState({
  title,
  description,
  actionLabel = "",
  onAction = () => undefined,
  actionIcon = <PlusIcon aria-hidden="true" />,
  secondaryActionLabel = "",
  onSecondaryAction = () => undefined,
  secondaryActionIcon = <PlusIcon aria-hidden="true" />,
  colSpan,
  variant = "table",
  role,
}: {
  title: string;
  description: string;
  actionLabel?: string;
  onAction?: () => void;
  actionIcon?: React.ReactNode;
  secondaryActionLabel?: string;
  onSecondaryAction?: () => void;
  secondaryActionIcon?: React.ReactNode;
  colSpan?: number;
  /** A page's list shows it in place of the whole table, with more room. */
  variant?: "table" | "grid" | "page";
  /** A block that tells of a change the user did not make, such as a failed search. */
  role?: "status";
}) {
  const block = (
    <div
      role={role}
      data-slot="empty-state"
      className={cn("flex flex-col items-center gap-1 text-center", variant === "page" ? "py-16" : "py-10")}
    >
      <p className="font-bold">{title}</p>
      <p className="text-sm text-muted-foreground">{description}</p>
      {actionLabel || secondaryActionLabel ? (
        <div className="mt-3 flex flex-wrap justify-center gap-2">
          {actionLabel ? (
            <Button variant="secondary" onClick={onAction}>
              {actionIcon}
              {actionLabel}
            </Button>
          ) : null}
          {secondaryActionLabel ? (
            <Button variant="outline" onClick={onSecondaryAction}>
              {secondaryActionIcon}
              {secondaryActionLabel}
            </Button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
  if (variant === "page") return block;
  if (variant === "grid") {
    return (
      <div role="gridcell" className="col-span-full">
        {block}
      </div>
    );
  }
  return (
    <tr className="border-0 hover:bg-transparent">
      <td colSpan={colSpan} className="whitespace-normal">
        {block}
      </td>
    </tr>
  );
}
