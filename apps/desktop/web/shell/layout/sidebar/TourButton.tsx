// Replays the tour of the page shown, where the page has one.
import { useRouterState } from "@tanstack/react-router";
import { Sparkles } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { moduleTourFor } from "@shell/onboarding/tourSteps";
import { useTourContext } from "@shell/onboarding/tourContext";
import { WithTip } from "./WithTip";
import { closeMobileSidebar } from "./sidebarStore";
import { sidebarItemClass, useSidebarView } from "./useSidebarView";

export function TourButton() {
  const { t } = useTranslation();
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  const { startModule } = useTourContext();
  const { collapsed } = useSidebarView();
  const module = moduleTourFor(pathname);
  if (!module) return null;
  return (
    <WithTip tip={t("nav.tour")} show>
      <button
        type="button"
        data-tour="sidebar-tour"
        aria-label={collapsed ? t("onboarding.replayPageTour") : `${t("nav.tour")} - ${t("onboarding.replayPageTour")}`}
        className={sidebarItemClass(false, collapsed)}
        onClick={(e) => {
          closeMobileSidebar();
          startModule(module);
          e.currentTarget.blur();
        }}
      >
        <Sparkles className="size-4 shrink-0" aria-hidden />
        {!collapsed ? <span className="truncate">{t("nav.tour")}</span> : null}
      </button>
    </WithTip>
  );
}
