// The more-options pop-over of a row or card and its entries.
import * as React from "react";
import { EllipsisIcon, EllipsisVerticalIcon } from "lucide-react";
import { focusRing } from "@shell/config/constants";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";

const stop = (e: React.SyntheticEvent) => e.stopPropagation();

export function MenuEntry({
  icon,
  label,
  ariaLabel,
  onChoose,
  className,
}: {
  icon: React.ReactNode;
  label: string;
  ariaLabel?: string;
  onChoose: () => void;
  className?: string;
}) {
  return (
    <button
      type="button"
      aria-label={ariaLabel}
      onClick={onChoose}
      className={cn(
        "flex w-full items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm hover:bg-muted [&_svg]:size-4",
        focusRing,
        className,
      )}
    >
      {icon}
      {label}
    </button>
  );
}

export const MenuDivider = () => <hr className="my-1 border-border" />;

export function MenuTitle({ children }: { children: React.ReactNode }) {
  return <p className="truncate px-2 py-1 text-xs font-semibold text-muted-foreground uppercase">{children}</p>;
}

/**
 * The trigger (out of the tab order, announcing no pop-up; on a row with a
 * tooltip, on a card shown on hover) and the pop-over left of it.
 */
export function ItemMenu({
  title,
  variant,
  icon = "horizontal",
  open,
  onOpenChange,
  contentClassName,
  children,
}: {
  title: string;
  variant: "row" | "card";
  icon?: "horizontal" | "vertical";
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  contentClassName?: string;
  children: React.ReactNode;
}) {
  const { t } = useTranslation();
  const Icon = icon === "vertical" ? EllipsisVerticalIcon : EllipsisIcon;
  const trigger = (
    <PopoverTrigger>
      <button
        type="button"
        tabIndex={-1}
        aria-label={t("dashboard.moreOptions", { title })}
        aria-haspopup={undefined}
        onClick={stop}
        className={cn(
          "inline-flex size-7 items-center justify-center rounded-md text-muted-foreground hover:bg-muted hover:text-foreground",
          focusRing,
          variant === "card" &&
            "opacity-0 group-hover/card:opacity-100 group-focus-within/card:opacity-100 aria-expanded:opacity-100",
        )}
      >
        <Icon className="size-4" aria-hidden="true" />
      </button>
    </PopoverTrigger>
  );
  return (
    <Popover open={open} onOpenChange={onOpenChange}>
      {variant === "row" ? (
        <TooltipProvider>
          <Tooltip>
            <TooltipTrigger asChild>{trigger}</TooltipTrigger>
            <TooltipContent side="left">{t("common.moreOptions")}</TooltipContent>
          </Tooltip>
        </TooltipProvider>
      ) : (
        trigger
      )}
      <PopoverContent
        side="left"
        align="start"
        sideOffset={8}
        // The popover is a dialog to assistive technology, and a dialog needs a name.
        aria-label={t("dashboard.moreOptions", { title })}
        onClick={stop}
        className={cn("w-auto p-1", contentClassName)}
      >
        {children}
      </PopoverContent>
    </Popover>
  );
}
