// A button with a tooltip below it that opens a popover: the downloads,
// settings, volume and speed controls of the guest screen and the review.
import type { ComponentProps, ReactNode } from "react";
import { cn } from "@shell/lib/cn";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";

export interface PopoverButtonProps {
  /** The accessible name; none when the button's own text names it. */
  label?: string;
  tooltip: string;
  button: ReactNode;
  className?: string;
  content: Omit<ComponentProps<typeof PopoverContent>, "children">;
  children: ReactNode;
}

export function PopoverButton({ label, tooltip, button, className, content, children }: PopoverButtonProps) {
  return (
    <Popover>
      <Tooltip>
        <TooltipTrigger asChild>
          <PopoverTrigger>
            <button
              type="button"
              aria-label={label}
              className={cn("inline-flex h-8 items-center justify-center rounded-md hover:bg-muted", className)}
            >
              {button}
            </button>
          </PopoverTrigger>
        </TooltipTrigger>
        <TooltipContent side="bottom" sideOffset={8}>
          {tooltip}
        </TooltipContent>
      </Tooltip>
      <PopoverContent sideOffset={8} {...content}>
        {children}
      </PopoverContent>
    </Popover>
  );
}

/** An icon button with its tooltip below; pressed buttons are highlighted. */
export function TooltipButton({
  label,
  tooltip,
  onClick,
  pressed,
  className,
  children,
}: {
  label: string;
  tooltip?: string;
  onClick?: () => void;
  pressed?: boolean;
  className?: string;
  children: ReactNode;
}) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <button
          type="button"
          aria-label={label}
          aria-pressed={pressed}
          onClick={onClick}
          className={cn(
            "relative inline-flex size-8 shrink-0 items-center justify-center rounded-md hover:bg-muted",
            pressed && "bg-primary/15 text-primary",
            className,
          )}
        >
          {children}
        </button>
      </TooltipTrigger>
      <TooltipContent side="bottom" sideOffset={8}>
        {tooltip ?? label}
      </TooltipContent>
    </Tooltip>
  );
}
