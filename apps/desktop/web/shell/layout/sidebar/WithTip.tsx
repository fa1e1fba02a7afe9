import type { ReactNode } from "react";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";

export function WithTip({
  tip,
  show,
  children,
  side = "right",
}: {
  tip: string;
  show: boolean;
  children: ReactNode;
  side?: "right" | "bottom";
}) {
  if (!show) return <>{children}</>;
  return (
    <Tooltip delayDuration={300}>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side={side} sideOffset={8}>
        {tip}
      </TooltipContent>
    </Tooltip>
  );
}
