// One labelled select of the customisation tab: icon, heading, description and the select.
import { useId, type ReactNode } from "react";
import { cn } from "@shell/lib/cn";
import { Select, SelectContent, SelectTrigger, SelectValue } from "@shell/ui/select";

export interface SettingsSelectRowProps {
  icon: ReactNode;
  title: string;
  description: string;
  ariaLabel: string;
  value: string;
  onValueChange(value: string): void;
  triggerClassName?: string;
  children: ReactNode;
}

export function SettingsSelectRow({
  icon,
  title,
  description,
  ariaLabel,
  value,
  onValueChange,
  triggerClassName,
  children,
}: SettingsSelectRowProps) {
  const descriptionId = useId();
  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center gap-2 text-muted-foreground [&_svg]:size-4">
        {icon}
        <h4 className="text-xs font-semibold tracking-wide text-foreground uppercase">{title}</h4>
      </div>
      <p id={descriptionId} className="text-sm text-muted-foreground">
        {description}
      </p>
      <Select value={value} onValueChange={onValueChange}>
        <SelectTrigger className={cn("h-11", triggerClassName)} aria-label={ariaLabel} aria-describedby={descriptionId}>
          <SelectValue />
        </SelectTrigger>
        <SelectContent>{children}</SelectContent>
      </Select>
    </div>
  );
}
