import type { ComponentType, SVGProps } from "react";
import { cn } from "@shell/lib/cn";

export type IconComponent = ComponentType<SVGProps<SVGSVGElement> & { className?: string }>;

export interface IconBadgeProps {
  icon: IconComponent;
  /** Hidden below the xs breakpoint. */
  hideOnExtraSmall?: boolean;
  className?: string;
}

export function IconBadge({ icon: Icon, hideOnExtraSmall = false, className }: IconBadgeProps) {
  return (
    <div
      className={cn(
        "flex shrink-0 items-center justify-center rounded-xl bg-primary/20 p-3",
        hideOnExtraSmall && "max-xs:hidden",
        className,
      )}
    >
      <Icon className="size-5 text-primary" aria-hidden="true" />
    </div>
  );
}
