import { cn } from "@shell/lib/cn";

export interface ProgressBarProps {
  /** Null: indeterminate. */
  percent: number | null;
  valueText: string;
  ariaLabel: string;
  className?: string;
}

export function ProgressBar({ percent, valueText, ariaLabel, className }: ProgressBarProps) {
  const determinate = percent !== null && Number.isFinite(percent);
  const value = determinate ? Math.min(100, Math.max(0, percent)) : null;
  return (
    <div
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={value ?? undefined}
      aria-valuetext={value !== null ? valueText : undefined}
      aria-label={value !== null ? ariaLabel : valueText}
      className={cn("relative h-2 w-full overflow-hidden rounded-full bg-muted", className)}
    >
      {value !== null ? (
        <div className="h-full rounded-full bg-primary motion-safe:transition-[width]" style={{ width: `${value}%` }} />
      ) : (
        <div className="h-full w-full rounded-full bg-primary opacity-40 motion-safe:w-1/3 motion-safe:animate-pulse motion-safe:opacity-100" />
      )}
    </div>
  );
}
