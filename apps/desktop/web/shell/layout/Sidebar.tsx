// The signed-in navigation column: create menu, pages, account. Each part reads
// the stores it needs; the frame hands over only the sign-out, which its guard owns.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { isDesktop } from "@shell/platform/flags";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { COLLAPSED_SIDEBAR_WIDTH } from "./paths";
import { useNoteTakerMode } from "./frameHooks";
import { useSidebarStore } from "./sidebar/sidebarStore";
import { useSidebarView } from "./sidebar/useSidebarView";
import { SidebarHeader } from "./sidebar/SidebarHeader";
import { CreateMenu } from "./sidebar/CreateMenu";
import { NavList } from "./sidebar/NavList";
import { DownloadCard } from "./sidebar/DownloadCard";
import { TourButton } from "./sidebar/TourButton";
import { AccountMenu } from "./sidebar/AccountMenu";
import { ResizeHandle } from "./sidebar/ResizeHandle";
import { MobileBar } from "./sidebar/MobileBar";

export { DRAG_MAX_WIDTH, DRAG_MIN_WIDTH, clampDragWidth } from "./sidebar/ResizeHandle";

export function Sidebar({ onSignOut }: { onSignOut(): void }) {
  const { t } = useTranslation();
  const noteTaker = useNoteTakerMode();
  const { collapsed, isSmallScreen, mobileOpen } = useSidebarView();
  const storedWidth = useUiPreferencesStore((s) => s.sidebarWidth);
  const width = collapsed ? COLLAPSED_SIDEBAR_WIDTH : storedWidth;
  const asideRef = useRef<HTMLElement | null>(null);
  const [dragging, setDragging] = useState(false);

  // The drawer closes once the column docks; nothing of it outlives the frame.
  useEffect(() => {
    if (!isSmallScreen) useSidebarStore.getState().setMobileOpen(false);
  }, [isSmallScreen]);
  useEffect(() => () => useSidebarStore.getState().reset(), []);

  const aside = (
    <aside
      ref={asideRef}
      data-tour="sidebar"
      aria-label={t("nav.mainNavigation")}
      className={cn(
        "relative flex h-full shrink-0 flex-col gap-2 border-r border-sidebar-border bg-sidebar p-3 text-sidebar-foreground",
        !dragging && "transition-[width] duration-250 ease-in-out",
        isSmallScreen && (mobileOpen ? "fixed inset-x-0 bottom-0 z-40 w-full!" : "hidden"),
      )}
      style={{ width, top: isSmallScreen ? "var(--mobile-bar-height)" : undefined }}
      data-collapsed={collapsed}
    >
      {!isSmallScreen ? <SidebarHeader /> : null}
      {!noteTaker ? <CreateMenu /> : null}
      <NavList noteTaker={noteTaker} />
      <div className="flex-1" />
      {!isDesktop && !noteTaker && !collapsed ? <DownloadCard /> : null}
      <TourButton />
      <AccountMenu noteTaker={noteTaker} onSignOut={onSignOut} />
      {!collapsed && !isSmallScreen ? <ResizeHandle asideRef={asideRef} onDraggingChange={setDragging} /> : null}
    </aside>
  );

  if (!isSmallScreen) return aside;
  return (
    <>
      <MobileBar />
      {aside}
    </>
  );
}
