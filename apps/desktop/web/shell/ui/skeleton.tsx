import * as React from "react";
import { cn } from "@shell/lib/cn";

/** A pulsing placeholder block, sized by the caller. */
export function Skeleton({ className, ...props }: React.ComponentProps<"div">) {
  return <div data-slot="skeleton" className={cn("animate-pulse rounded-md bg-accent", className)} {...props} />;
}
