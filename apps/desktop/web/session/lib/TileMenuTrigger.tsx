// A tile toolbar's icon button that opens its popover, with its name as tooltip.
import type { ReactNode } from "react";
import { Button } from "@shell/ui/button";
import { PopoverTrigger } from "@shell/ui/popover";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";

export function TileMenuTrigger({
  label,
  children,
  delayMs,
}: {
  label: string;
  children: ReactNode;
  delayMs?: number;
}) {
  return (
    <Tooltip delayDuration={delayMs}>
      <PopoverTrigger>
        <TooltipTrigger asChild>
          <Button type="button" variant="ghost" className="size-7 min-h-0 min-w-0 p-0" aria-label={label}>
            {children}
          </Button>
        </TooltipTrigger>
      </PopoverTrigger>
      <TooltipContent side="bottom">{label}</TooltipContent>
    </Tooltip>
  );
}
