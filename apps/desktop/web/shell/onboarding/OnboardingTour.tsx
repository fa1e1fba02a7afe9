// Runs the tour over the signed-in frame: which step shows, and what happens around it.
import { useEffect, useRef } from "react";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { focusMainContent } from "@shell/lib/focus";
import { TourOverlay } from "./TourOverlay";
import { TourTooltip } from "./TourTooltip";
import { BODY_TARGET, awaitsAction, routeMatches, runningTourSteps, type TourConditions } from "./tourSteps";

const log = createLogger("OnboardingTour");

export const TOUR_Z_INDEX = 10000;
export const TOUR_OVERLAY_COLOR = "rgba(0, 0, 0, 0.65)";
export const TOUR_TARGET_TIMEOUT_MS = 1000;
export const TOUR_ACTION_FOCUS_DELAY_MS = 400;
const FOCUSABLE =
  'button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export interface OnboardingTourProps {
  run: boolean;
  stepIndex: number;
  pathname: string;
  moduleRoute: string | null;
  conditions: TourConditions;
  onFinish(): void;
  onBack(): void;
  onAdvance(): void;
}

export function OnboardingTour({
  run,
  stepIndex,
  pathname,
  moduleRoute,
  conditions,
  onFinish,
  onBack,
  onAdvance,
}: OnboardingTourProps) {
  const { t } = useTranslation();
  const steps = runningTourSteps(moduleRoute, conditions);
  const step = steps[stepIndex];
  const shown = run && !!step && routeMatches(step.route, pathname);
  const wasRunning = useRef(run);

  useEffect(() => {
    if (!run) return;
    document.body.setAttribute("data-tour-active", "true");
    const noDrag = (e: DragEvent) => {
      e.preventDefault();
      e.stopPropagation();
    };
    document.addEventListener("dragstart", noDrag, true);
    return () => {
      document.body.removeAttribute("data-tour-active");
      document.removeEventListener("dragstart", noDrag, true);
    };
  }, [run]);

  // A step that waits for an action gets the keyboard on its target.
  useEffect(() => {
    if (!shown || !step || !awaitsAction(step) || step.target === BODY_TARGET) return;
    const timer = setTimeout(() => {
      const el = document.querySelector<HTMLElement>(step.target);
      if (!el) return;
      el.focus();
      if (document.activeElement !== el) el.querySelector<HTMLElement>(FOCUSABLE)?.focus();
    }, TOUR_ACTION_FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [shown, step]);

  useEffect(() => {
    const before = wasRunning.current;
    wasRunning.current = run;
    if (!before || run) return;
    const timer = setTimeout(() => {
      if (!document.activeElement || document.activeElement === document.body) focusMainContent();
    }, 0);
    return () => clearTimeout(timer);
  }, [run]);

  return (
    <TourOverlay
      steps={steps}
      stepIndex={stepIndex}
      run={shown}
      zIndex={TOUR_Z_INDEX}
      overlayColor={TOUR_OVERLAY_COLOR}
      targetTimeoutMs={TOUR_TARGET_TIMEOUT_MS}
      onSkip={onFinish}
      onClose={onFinish}
      onTargetNotFound={(index) => {
        log.warn(`Tour target not found at step ${index} - ending tour to avoid a stuck overlay.`);
        onFinish();
      }}
      renderTooltip={({ index, size, isLastStep, skip }) => (
        <TourTooltip
          index={index}
          size={size}
          isLastStep={isLastStep}
          step={steps[index]!}
          title={t(`onboarding.${steps[index]!.titleKey}`)}
          body={t(`onboarding.${steps[index]!.bodyKey}`)}
          skip={skip}
          onBack={onBack}
          onAdvance={onAdvance}
          onFinish={onFinish}
        />
      )}
    />
  );
}
