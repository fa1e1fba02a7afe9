// The empty block of the lists, as a table row or a grid cell.
import * as React from "react";
import { PlusIcon } from "lucide-react";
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
  variant?: "table" | "grid";
}) {
  const block = (
    <div data-slot="empty-state" className="flex flex-col items-center gap-1 py-10 text-center">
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
