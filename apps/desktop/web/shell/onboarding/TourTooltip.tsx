// The tooltip of every tour step.
import { useEffect, useRef } from "react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { cn } from "@shell/lib/cn";
import type { TourStep } from "./tourSteps";

export interface TourTooltipProps {
  index: number;
  size: number;
  isLastStep: boolean;
  step: TourStep;
  title: string;
  body: string;
  skip(): void;
  onBack(): void;
  onAdvance(): void;
  onFinish(): void;
}

export const TOUR_TITLE_ID = "onboarding-tour-title";
export const TOUR_BODY_ID = "onboarding-tour-body";

export function TourTooltip({
  index,
  size,
  isLastStep,
  step,
  title,
  body,
  skip,
  onBack,
  onAdvance,
  onFinish,
}: TourTooltipProps) {
  const { t } = useTranslation();
  const ref = useRef<HTMLDivElement | null>(null);
  const actionStep = step.advanceOn !== undefined && !isLastStep;
  const current = index + 1;
  const progress = t("onboarding.controls.progress", { current, total: size });

  useEffect(() => {
    if (!actionStep) ref.current?.focus({ preventScroll: true });
  }, [step.id, actionStep]);

  return (
    <div
      ref={ref}
      role="dialog"
      tabIndex={-1}
      aria-labelledby={title ? TOUR_TITLE_ID : undefined}
      aria-describedby={body ? TOUR_BODY_ID : undefined}
      data-testid="tour-tooltip"
      className="flex w-[calc(100vw-2rem)] max-w-96 flex-col gap-3 rounded-xl border border-border bg-card p-5 text-card-foreground shadow-xl outline-none"
    >
      <p aria-hidden="true" className="text-xs font-semibold tracking-wide text-muted-foreground uppercase">
        {progress}
      </p>
      {title ? (
        <h2 id={TOUR_TITLE_ID} className="font-heading text-lg font-semibold">
          {title}
        </h2>
      ) : null}
      {body ? (
        <p id={TOUR_BODY_ID} className="text-sm text-muted-foreground">
          {body}
        </p>
      ) : null}
      <div
        role="progressbar"
        aria-valuenow={current}
        aria-valuemin={1}
        aria-valuemax={size}
        aria-label={progress}
        className="h-1.5 w-full overflow-hidden rounded-full bg-muted"
      >
        <div
          className="h-full rounded-full bg-primary motion-safe:transition-[width]"
          style={{ width: `${(current / size) * 100}%` }}
        />
      </div>
      <div className="flex items-center justify-between gap-2">
        <Button variant="ghost" size="sm" onClick={skip}>
          {t("onboarding.controls.skip")}
        </Button>
        <div className="flex items-center gap-2">
          {index > 0 ? (
            <Button variant="outline" size="sm" onClick={onBack}>
              {t("onboarding.controls.back")}
            </Button>
          ) : null}
          {isLastStep ? (
            <Button size="sm" onClick={onFinish}>
              {t("onboarding.controls.finish")}
            </Button>
          ) : actionStep ? (
            <span className={cn("text-sm text-muted-foreground italic")}>
              {t("onboarding.controls.waitingForAction")}
            </span>
          ) : (
            <Button size="sm" onClick={onAdvance}>
              {t("onboarding.controls.next")}
            </Button>
          )}
        </div>
      </div>
    </div>
  );
}
