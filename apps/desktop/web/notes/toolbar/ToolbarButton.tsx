import type { ComponentType, MouseEvent, Ref } from "react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";

export interface ToolbarButtonProps {
  icon: ComponentType<{ className?: string; "aria-hidden"?: boolean | "true" }>;
  label: string;
  isActive?: boolean;
  disabled?: boolean;
  onClick(event: MouseEvent<HTMLButtonElement>): void;
  buttonRef?: Ref<HTMLButtonElement>;
}

export function ToolbarButton({ icon: Icon, label, isActive, disabled, onClick, buttonRef }: ToolbarButtonProps) {
  const { t } = useTranslation();
  const name =
    isActive === undefined
      ? label
      : t("editor.buttonState", { label, state: isActive ? t("editor.toggleOn") : t("editor.toggleOff") });
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <button
          ref={buttonRef}
          type="button"
          aria-label={name}
          aria-pressed={isActive}
          disabled={disabled}
          onMouseDown={(e) => e.preventDefault()}
          onClick={onClick}
          className={cn(
            "inline-flex size-8 items-center justify-center rounded-md text-foreground hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none",
            isActive && "bg-primary/15 text-primary",
            disabled && "cursor-not-allowed opacity-40",
          )}
        >
          <Icon className="size-4" aria-hidden="true" />
        </button>
      </TooltipTrigger>
      <TooltipContent side="bottom" sideOffset={4}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

export const ToolbarSeparator = () => (
  <div role="separator" aria-orientation="vertical" className="mx-1 h-5 w-px bg-border" />
);
