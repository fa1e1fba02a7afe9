import * as React from "react";
import * as PopoverPrimitive from "@radix-ui/react-popover";
import { cn } from "@shell/lib/cn";

// Controlled (`open`, `onOpenChange`) or uncontrolled. Escape, a press outside
// and focus leaving the content close it unless `onInteractOutside` prevents it;
// focus moves in on opening and back to the trigger on closing.
export function Popover(props: React.ComponentProps<typeof PopoverPrimitive.Root>) {
  return <PopoverPrimitive.Root data-slot="popover" {...props} />;
}

// Wraps its one child, which toggles the pop-over when pressed.
export function PopoverTrigger({ asChild = true, ...props }: React.ComponentProps<typeof PopoverPrimitive.Trigger>) {
  return <PopoverPrimitive.Trigger data-slot="popover-trigger" asChild={asChild} {...props} />;
}

// Only positions the content against its child.
export function PopoverAnchor({ asChild = true, ...props }: React.ComponentProps<typeof PopoverPrimitive.Anchor>) {
  return <PopoverPrimitive.Anchor data-slot="popover-anchor" asChild={asChild} {...props} />;
}

// Rendered in a layer above the page, outside the row or card holding the trigger.
export function PopoverContent({
  className,
  align = "center",
  sideOffset = 4,
  ...props
}: React.ComponentProps<typeof PopoverPrimitive.Content>) {
  return (
    <PopoverPrimitive.Portal>
      <PopoverPrimitive.Content
        data-slot="popover-content"
        align={align}
        sideOffset={sideOffset}
        className={cn(
          "z-200 w-72 max-w-[calc(100vw-1rem)] rounded-lg bg-popover p-3 text-sm text-popover-foreground shadow-md ring-1 ring-foreground/10 outline-none",
          className,
        )}
        {...props}
      />
    </PopoverPrimitive.Portal>
  );
}
