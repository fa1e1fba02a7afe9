import * as React from "react";
import * as TooltipPrimitive from "@radix-ui/react-tooltip";
import { Slot } from "@radix-ui/react-slot";
import { cn } from "@shell/lib/cn";

// Tooltips only repeat what a control already says: they are hidden from
// assistive technology and never become the trigger's description.

// Set inside a provider, so a tooltip outside every provider brings its own and
// the page's first script needs no provider at its root.
const InsideProvider = React.createContext(false);

export function TooltipProvider({
  delayDuration = 300,
  ...props
}: React.ComponentProps<typeof TooltipPrimitive.Provider>) {
  return (
    <InsideProvider.Provider value={true}>
      <TooltipPrimitive.Provider data-slot="tooltip-provider" delayDuration={delayDuration} {...props} />
    </InsideProvider.Provider>
  );
}

export function Tooltip(props: React.ComponentProps<typeof TooltipPrimitive.Root>) {
  const root = <TooltipPrimitive.Root data-slot="tooltip" {...props} />;
  return React.useContext(InsideProvider) ? root : <TooltipProvider>{root}</TooltipProvider>;
}

// Passes everything on to its child except the description the primitive adds.
function WithoutTooltipDescription({ "aria-describedby": _dropped, ...props }: React.ComponentProps<typeof Slot>) {
  return <Slot {...props} />;
}

export function TooltipTrigger({
  asChild = false,
  children,
  ...props
}: React.ComponentProps<typeof TooltipPrimitive.Trigger>) {
  return (
    <TooltipPrimitive.Trigger data-slot="tooltip-trigger" asChild {...props}>
      <WithoutTooltipDescription>
        {asChild ? children : <button type="button">{children}</button>}
      </WithoutTooltipDescription>
    </TooltipPrimitive.Trigger>
  );
}

export function TooltipContent({
  className,
  sideOffset = 0,
  children,
  ...props
}: React.ComponentProps<typeof TooltipPrimitive.Content>) {
  return (
    <TooltipPrimitive.Portal>
      <TooltipPrimitive.Content
        data-slot="tooltip-content"
        sideOffset={sideOffset}
        aria-hidden="true"
        className={cn(
          "z-200 w-fit max-w-xs rounded-lg bg-surface-white px-3 py-1.5 text-sm text-balance text-surface-dark shadow-lg",
          className,
        )}
        {...props}
      >
        {children}
      </TooltipPrimitive.Content>
    </TooltipPrimitive.Portal>
  );
}
