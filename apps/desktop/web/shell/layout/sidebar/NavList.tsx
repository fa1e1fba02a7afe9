// The pages: home, archive, recovery while recordings wait, and the settings.
import { useRouterState } from "@tanstack/react-router";
import { Archive, Home, LifeBuoy, Settings } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { usePendingRecoveryCount } from "@shell/areas/frame";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { WithTip } from "./WithTip";
import { closeMobileSidebar } from "./sidebarStore";
import { sidebarItemClass, useSidebarGo, useSidebarView } from "./useSidebarView";

// The recording pages handle their own unsaved takes; the badge would only distract there.
const RECORDING_PAGES = new Set(["/record", "/screen-record"]);

const NOTE_TAKER_ITEMS = [{ key: "nav.home", to: "/notetaker-dashboard", icon: Home, tour: undefined }];
const ITEMS = [
  { key: "nav.home", to: "/dashboard", icon: Home, tour: "sidebar-home" },
  { key: "nav.archive", to: "/archive", icon: Archive, tour: "sidebar-archive" },
];

export function NavList({ noteTaker }: { noteTaker: boolean }) {
  const { t } = useTranslation();
  const go = useSidebarGo();
  const currentPath = useRouterState({ select: (s) => s.location.pathname });
  const { collapsed } = useSidebarView();
  const pendingRecovery = usePendingRecoveryCount();
  const pending = RECORDING_PAGES.has(currentPath) ? 0 : pendingRecovery;
  const items = noteTaker ? NOTE_TAKER_ITEMS : ITEMS;

  return (
    <nav aria-label={t("nav.siteNavigation")} className="flex flex-col gap-1">
      {items.map((item) => {
        const current = currentPath === item.to;
        return (
          <WithTip key={item.to} tip={t(item.key)} show>
            <button
              type="button"
              data-tour={item.tour}
              aria-current={current ? "page" : undefined}
              aria-label={collapsed ? t(item.key) : undefined}
              className={sidebarItemClass(current, collapsed)}
              onClick={() => go(item.to)}
            >
              <item.icon className="size-4 shrink-0" aria-hidden />
              {!collapsed ? <span className="truncate">{t(item.key)}</span> : null}
            </button>
          </WithTip>
        );
      })}
      {!noteTaker && pending > 0 ? (
        <WithTip tip={t("nav.recovery")} show>
          <button
            type="button"
            aria-current={currentPath === "/recovery" ? "page" : undefined}
            aria-label={collapsed ? t("nav.recovery") : undefined}
            className={sidebarItemClass(currentPath === "/recovery", collapsed)}
            onClick={() => go("/recovery")}
          >
            <LifeBuoy className="size-4 shrink-0 motion-safe:animate-bounce" aria-hidden />
            {!collapsed ? <span className="flex-1 truncate text-left">{t("nav.recovery")}</span> : null}
            <span
              className="rounded-full bg-destructive px-1.5 text-xs text-destructive-foreground"
              data-testid="recovery-count"
            >
              {pending}
            </span>
          </button>
        </WithTip>
      ) : null}
      <WithTip tip={t("nav.settings")} show>
        <button
          type="button"
          data-tour="sidebar-settings"
          aria-label={collapsed ? t("nav.settings") : undefined}
          className={sidebarItemClass(false, collapsed)}
          onClick={() => {
            closeMobileSidebar();
            useUiPreferencesStore.getState().setSettingsOpen(true);
          }}
        >
          <Settings className="size-4 shrink-0" aria-hidden />
          {!collapsed ? <span className="truncate">{t("nav.settings")}</span> : null}
        </button>
      </WithTip>
    </nav>
  );
}
