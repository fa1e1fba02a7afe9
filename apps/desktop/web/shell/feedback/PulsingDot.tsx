import { cn } from "@shell/lib/cn";

/** A decorative dot in the status-error colour, still under reduced motion. */
export function PulsingDot({ className }: { className?: string }) {
  return (
    <span
      aria-hidden="true"
      data-slot="pulsing-dot"
      className={cn("inline-block size-3 shrink-0 rounded-full bg-status-error motion-safe:animate-pulse", className)}
    />
  );
}
