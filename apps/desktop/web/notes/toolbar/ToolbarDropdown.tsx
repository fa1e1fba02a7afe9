// A listbox dropdown of the bar (font size, heading, zoom).
import { useRef, useState, type KeyboardEvent } from "react";
import { ChevronDownIcon } from "lucide-react";
import { cn } from "@shell/lib/cn";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";

export interface DropdownOption {
  label: string;
  value: string;
}

export interface ToolbarDropdownProps {
  id: string;
  label: string;
  value: string;
  options: readonly DropdownOption[];
  onChange(value: string): void;
}

export function ToolbarDropdown({ id, label, value, options, onChange }: ToolbarDropdownProps) {
  const [open, setOpen] = useState(false);
  const listRef = useRef<HTMLDivElement>(null);
  // Closed by a press or focus elsewhere: the focus stays where the user put it.
  const outside = useRef(false);
  const optionEls = () => Array.from(listRef.current?.querySelectorAll<HTMLButtonElement>('[role="option"]') ?? []);

  const onListKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== "ArrowDown" && e.key !== "ArrowUp") return;
    e.preventDefault();
    const els = optionEls();
    if (els.length === 0) return;
    const at = els.indexOf(document.activeElement as HTMLButtonElement);
    const next =
      e.key === "ArrowDown"
        ? at < 0
          ? 0
          : (at + 1) % els.length
        : at < 0
          ? els.length - 1
          : (at - 1 + els.length) % els.length;
    els[next]!.focus();
  };

  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        if (next) outside.current = false;
        setOpen(next);
      }}
    >
      <label htmlFor={id} className="sr-only">
        {label}
      </label>
      <PopoverTrigger>
        <button
          id={id}
          type="button"
          aria-label={label}
          aria-haspopup="listbox"
          aria-expanded={open}
          aria-controls={`${id}-listbox`}
          onMouseDown={(e) => e.preventDefault()}
          className="inline-flex h-8 items-center gap-1 rounded-md px-2 text-sm hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
        >
          {value}
          <ChevronDownIcon className="size-3" aria-hidden="true" />
        </button>
      </PopoverTrigger>
      <PopoverContent
        side="bottom"
        align="start"
        sideOffset={4}
        collisionPadding={8}
        className="max-h-(--radix-popover-content-available-height) w-auto min-w-20 overflow-y-auto p-1"
        onOpenAutoFocus={(e) => {
          e.preventDefault();
          const els = optionEls();
          const target = els.find((el) => el.getAttribute("aria-selected") === "true") ?? els[0];
          target?.focus({ preventScroll: true });
          target?.scrollIntoView?.({ block: "nearest" });
        }}
        onCloseAutoFocus={(e) => {
          if (outside.current) e.preventDefault();
        }}
        onInteractOutside={() => {
          outside.current = true;
        }}
      >
        <div
          ref={listRef}
          id={`${id}-listbox`}
          role="listbox"
          aria-label={label}
          onKeyDown={onListKeyDown}
          className="flex flex-col"
        >
          {options.map((o) => {
            const selected = o.label === value;
            return (
              <button
                key={o.value}
                type="button"
                role="option"
                aria-selected={selected}
                onClick={() => {
                  onChange(o.value);
                  setOpen(false);
                }}
                className={cn(
                  "rounded px-2 py-1 text-left text-sm hover:bg-accent focus-visible:bg-accent focus-visible:outline-none",
                  selected && "text-primary",
                )}
              >
                {o.label}
              </button>
            );
          })}
        </div>
      </PopoverContent>
    </Popover>
  );
}
