import { LoaderCircleIcon } from "lucide-react";
import { cn } from "@shell/lib/cn";

/** A turning loader; callers that need an announcement add their own status text. */
export function Spinner({ className }: { className?: string }) {
  return <LoaderCircleIcon aria-hidden="true" className={cn("size-12 animate-spin text-primary", className)} />;
}
