// Starts one module of the guided tour; after that tour ends the focus comes
// back here, and the Enter that ended it must not start the module again.
import { useEffect, useRef } from "react";
import { CircleHelpIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { useTourContext } from "@shell/onboarding/tourContext";
import { hasModuleTour } from "@shell/onboarding/tourSteps";

export function TourModuleButton({ moduleKey, className }: { moduleKey: string; className?: string }) {
  const { t } = useTranslation();
  const { running, startModule } = useTourContext();
  const button = useRef<HTMLButtonElement | null>(null);
  const startedHere = useRef(false);
  const swallowKeyboardClick = useRef(false);

  useEffect(() => {
    if (running || !startedHere.current) return;
    startedHere.current = false;
    swallowKeyboardClick.current = true;
    button.current?.focus({ preventScroll: true });
  }, [running]);

  if (!hasModuleTour(moduleKey)) return null;
  const label = t("onboarding.replayPageTour");
  return (
    <TooltipProvider delayDuration={300}>
      <Tooltip>
        <TooltipTrigger asChild>
          <Button
            ref={button}
            variant="outline"
            size="icon"
            className={cn("rounded-full", className)}
            aria-label={label}
            onKeyDown={(event) => {
              if (!event.repeat) swallowKeyboardClick.current = false;
            }}
            onClick={(event) => {
              if (swallowKeyboardClick.current && event.detail === 0) {
                swallowKeyboardClick.current = false;
                return;
              }
              swallowKeyboardClick.current = false;
              startedHere.current = true;
              startModule(moduleKey);
              button.current?.blur();
            }}
          >
            <CircleHelpIcon aria-hidden="true" />
          </Button>
        </TooltipTrigger>
        <TooltipContent>{label}</TooltipContent>
      </Tooltip>
    </TooltipProvider>
  );
}
