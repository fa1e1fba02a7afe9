// Nudge mode of a floating control bar: the grip that drags it, four arrow
// buttons, and the keys that move it in 8 px steps.
import { useCallback, useEffect, useRef, useState } from "react";
import { ArrowDownIcon, ArrowLeftIcon, ArrowRightIcon, ArrowUpIcon, GripVerticalIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { nudgedPosition, type DraggableToolbar, type NudgeDirection } from "./useDraggableToolbar";

const NON_TEXT_INPUTS = new Set(["button", "submit", "reset"]);

/** Whether key presses at this element are typing: text inputs, text areas, selects, editable content. */
export function isTyping(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(target.type);
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  return !!target.closest('[contenteditable]:not([contenteditable="false"])');
}

const ARROWS: Record<string, NudgeDirection> = {
  ArrowUp: "up",
  ArrowDown: "down",
  ArrowLeft: "left",
  ArrowRight: "right",
};

export interface ToolbarNudgeOptions {
  /** The bar floats (not docked); the keys move nothing otherwise. */
  floating: boolean;
  /** Off while the guided tour runs or the view does not own the keys. */
  enabled?: boolean;
}

export interface ToolbarNudge {
  nudgeMode: boolean;
  setNudgeMode: (on: boolean) => void;
  toggleNudgeMode: () => void;
  nudgeToolbar: (direction: NudgeDirection) => void;
}

/** Nudge mode and its keys for one view's bar. */
export function useToolbarNudge(
  toolbar: DraggableToolbar,
  { floating, enabled = true }: ToolbarNudgeOptions,
): ToolbarNudge {
  const [nudgeMode, setNudgeMode] = useState(false);
  const { toolbarRef, containerRef, setToolbarPos } = toolbar;
  const pos = useRef(toolbar.toolbarPos);
  pos.current = toolbar.toolbarPos;

  const nudgeToolbar = useCallback(
    (direction: NudgeDirection) => {
      const next = nudgedPosition(toolbarRef.current, containerRef.current, pos.current, direction);
      if (!next) return;
      setNudgeMode(true);
      pos.current = next;
      setToolbarPos(next);
    },
    [toolbarRef, containerRef, setToolbarPos],
  );
  const toggleNudgeMode = useCallback(() => setNudgeMode((on) => !on), []);

  const state = useRef({ nudgeMode, floating, nudgeToolbar });
  state.current = { nudgeMode, floating, nudgeToolbar };

  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (e: KeyboardEvent) => {
      const { nudgeMode: on, floating: floats, nudgeToolbar: nudge } = state.current;
      const handled = () => {
        e.preventDefault();
        e.stopPropagation();
      };
      if (e.key === "Escape") {
        if (on) {
          setNudgeMode(false);
          handled();
        }
        return;
      }
      if (!floats || e.altKey || e.metaKey || isTyping(e.target)) return;
      if (e.ctrlKey && (e.key === ";" || e.code === "Semicolon")) {
        setNudgeMode((v) => !v);
        handled();
        return;
      }
      const direction = ARROWS[e.key];
      if (!direction) return;
      if (e.ctrlKey || on) {
        nudge(direction);
        handled();
      }
    };
    // On the document, so that a handled key never reaches the window's own shortcuts.
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [enabled]);

  // A docked bar has nothing to nudge.
  useEffect(() => {
    if (!floating) setNudgeMode(false);
  }, [floating]);

  return { nudgeMode, setNudgeMode, toggleNudgeMode, nudgeToolbar };
}

function TipButton({
  label,
  onClick,
  className,
  children,
  ...rest
}: {
  label: string;
  onClick: () => void;
  className?: string;
  children: React.ReactNode;
} & Record<`data-${string}` | `aria-${string}`, unknown>) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button type="button" variant="ghost" aria-label={label} onClick={onClick} className={className} {...rest}>
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent side="top" sideOffset={4}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

// Above, below, left and right of the grip.
const NUDGE_BUTTONS = [
  {
    direction: "up",
    key: "session.moveToolbarUp",
    Icon: ArrowUpIcon,
    place: "bottom-full left-1/2 mb-1 -translate-x-1/2",
  },
  {
    direction: "down",
    key: "session.moveToolbarDown",
    Icon: ArrowDownIcon,
    place: "top-full left-1/2 mt-1 -translate-x-1/2",
  },
  {
    direction: "left",
    key: "session.moveToolbarLeft",
    Icon: ArrowLeftIcon,
    place: "right-full top-1/2 mr-1 -translate-y-1/2",
  },
  {
    direction: "right",
    key: "session.moveToolbarRight",
    Icon: ArrowRightIcon,
    place: "left-full top-1/2 ml-1 -translate-y-1/2",
  },
] as const;

const ARROW_CLASS = "absolute size-6 min-h-0 min-w-0 rounded-full bg-card p-0 shadow-sm border border-border";

/** The grip handle of a floating bar with the four arrow buttons of nudge mode around it. */
export function ToolbarNudgeControl({ nudge }: { nudge: ToolbarNudge }) {
  const { t } = useTranslation();
  const { nudgeMode, toggleNudgeMode, nudgeToolbar } = nudge;
  const gripLabel = nudgeMode ? t("session.stopMovingToolbar") : t("session.moveToolbar");
  return (
    <div className={cn("relative flex items-center justify-center", nudgeMode && "mx-7")} data-toolbar-nudge="">
      <TipButton
        label={gripLabel}
        onClick={toggleNudgeMode}
        data-drag-handle=""
        aria-pressed={nudgeMode}
        className={cn(
          "size-9 min-h-0 min-w-0 cursor-grab p-0 active:cursor-grabbing",
          nudgeMode ? "bg-muted text-foreground" : "text-muted-foreground",
        )}
      >
        <GripVerticalIcon className="size-4" aria-hidden="true" />
      </TipButton>
      {nudgeMode &&
        NUDGE_BUTTONS.map(({ direction, key, Icon, place }) => (
          <TipButton
            key={direction}
            label={t(key)}
            onClick={() => nudgeToolbar(direction)}
            className={cn(ARROW_CLASS, place)}
          >
            <Icon className="size-3" aria-hidden="true" />
          </TipButton>
        ))}
    </div>
  );
}
