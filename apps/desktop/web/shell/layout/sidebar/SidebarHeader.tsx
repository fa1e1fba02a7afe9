// The brand button that leads home and the collapse toggle beside it.
import { PanelLeftClose, PanelLeftOpen } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Logo } from "@shell/ui/logo";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { WithTip } from "./WithTip";
import { useSidebarGo, useSidebarView } from "./useSidebarView";

export function BrandButton() {
  const { t } = useTranslation();
  const go = useSidebarGo();
  return (
    <button
      type="button"
      className="flex min-w-0 items-center gap-2 rounded-lg p-1 text-left"
      onClick={() => go("/dashboard")}
    >
      {/* The action is read first; the visible brand text stays part of the name. */}
      <span className="sr-only">{t("nav.goToDashboard")}</span>
      <Logo width={32} height={32} />
      <span className="min-w-0">
        <span className="block truncate font-heading text-base font-semibold">{t("nav.brandName")}</span>
        <span className="block truncate text-xs text-muted-foreground">{t("nav.brandSubtitle")}</span>
      </span>
    </button>
  );
}

export function CollapseToggle() {
  const { t } = useTranslation();
  const { collapsed, storedCollapsed } = useSidebarView();
  const label = collapsed ? t("nav.expandSidebar") : t("nav.collapseSidebar");
  return (
    <WithTip tip={label} show>
      <button
        type="button"
        aria-label={label}
        aria-expanded={!collapsed}
        className="inline-flex size-11 items-center justify-center rounded-lg hover:bg-sidebar-accent"
        onClick={() => useUiPreferencesStore.getState().setSidebarCollapsed(!storedCollapsed)}
      >
        {collapsed ? (
          <PanelLeftOpen className="size-4" aria-hidden />
        ) : (
          <PanelLeftClose className="size-4" aria-hidden />
        )}
      </button>
    </WithTip>
  );
}

/** Shown on the docked column only; the drawer has the top bar instead. */
export function SidebarHeader() {
  const { collapsed } = useSidebarView();
  return (
    <div className={cn("flex items-center gap-2", collapsed ? "flex-col" : "justify-between")}>
      {!collapsed ? <BrandButton /> : null}
      <CollapseToggle />
    </div>
  );
}
