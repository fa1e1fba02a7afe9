import * as React from "react";
import { cn } from "@shell/lib/cn";

/** The rounded tile round a row or card icon; the caller gives the tint. */
export function IconTile({
  children,
  className,
  hideBelowXs = false,
}: {
  children: React.ReactNode;
  className?: string;
  hideBelowXs?: boolean;
}) {
  return (
    <span
      data-slot="icon-tile"
      className={cn(
        "inline-flex shrink-0 items-center justify-center rounded-lg p-2 [&_svg]:size-4",
        hideBelowXs && "hidden xs:inline-flex",
        className,
      )}
    >
      {children}
    </span>
  );
}
