// The signed-in navigation column: create menu, pages, account.
import { useRef, useState, type ReactNode } from "react";
import {
  ChevronUp,
  CircleUser,
  FolderPlus,
  Home,
  LifeBuoy,
  Menu,
  Mic,
  Monitor,
  PanelLeftClose,
  PanelLeftOpen,
  Plus,
  Settings,
  Sparkles,
  Upload,
  Archive,
  X,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Logo } from "@shell/ui/logo";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@shell/ui/dropdown-menu";
import { isDesktop } from "@shell/platform/flags";
import type { User } from "@shell/auth/types";
import { COLLAPSED_SIDEBAR_WIDTH } from "./paths";
import { desktopDownloadUrl } from "./download";

export const DRAG_MIN_WIDTH = 260;
export const DRAG_MAX_WIDTH = 560;

export function clampDragWidth(px: number): number {
  return Math.min(DRAG_MAX_WIDTH, Math.max(DRAG_MIN_WIDTH, px));
}

export interface SidebarProps {
  user: User;
  currentPath: string;
  width: number;
  collapsed: boolean;
  noteTaker: boolean;
  pendingRecoveryCount?: number;
  mobileOpen: boolean;
  isSmallScreen: boolean;
  tourModule?: string | null;
  onStartTour?(module: string): void;
  onNavigate(path: string): void;
  onLogout(): void;
  onSettings(): void;
  onRecord(): void;
  onScreenRecord?: () => void;
  onUpload(): void;
  onNewFolder(): void;
  onMobileOpenChange(open: boolean): void;
  onWidthChange(px: number): void;
  onCollapsedChange(collapsed: boolean): void;
}

function WithTip({
  tip,
  show,
  children,
  side = "right",
}: {
  tip: string;
  show: boolean;
  children: ReactNode;
  side?: "right" | "bottom";
}) {
  if (!show) return <>{children}</>;
  return (
    <Tooltip delayDuration={300}>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side={side} sideOffset={8}>
        {tip}
      </TooltipContent>
    </Tooltip>
  );
}

export function Sidebar(props: SidebarProps) {
  const { t } = useTranslation();
  const { user, currentPath, noteTaker, mobileOpen, isSmallScreen } = props;
  const pending = props.pendingRecoveryCount ?? 0;
  const collapsed = props.collapsed && !(isSmallScreen && mobileOpen);
  const width = collapsed ? COLLAPSED_SIDEBAR_WIDTH : props.width;
  const asideRef = useRef<HTMLElement | null>(null);
  const [dragging, setDragging] = useState(false);
  const [createOpen, setCreateOpen] = useState(false);
  const [accountOpen, setAccountOpen] = useState(false);
  const [downloadDismissed, setDownloadDismissed] = useState(false);
  const downloadUrl = !isDesktop ? desktopDownloadUrl() : null;

  const go = (path: string) => {
    props.onMobileOpenChange(false);
    props.onNavigate(path);
  };

  const startDrag = (event: React.MouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const startX = event.clientX;
    const startWidth = props.width;
    setDragging(true);
    const body = document.body.style;
    const prevCursor = body.cursor;
    const prevSelect = body.userSelect;
    body.cursor = "col-resize";
    body.userSelect = "none";
    const move = (e: MouseEvent) => {
      if (asideRef.current) asideRef.current.style.width = `${clampDragWidth(startWidth + e.clientX - startX)}px`;
    };
    const up = (e: MouseEvent) => {
      document.removeEventListener("mousemove", move);
      document.removeEventListener("mouseup", up);
      body.cursor = prevCursor;
      body.userSelect = prevSelect;
      setDragging(false);
      props.onWidthChange(clampDragWidth(startWidth + e.clientX - startX));
    };
    document.addEventListener("mousemove", move);
    document.addEventListener("mouseup", up);
  };

  const navItems = noteTaker
    ? [{ key: "nav.home", to: "/notetaker-dashboard", icon: Home, tour: undefined }]
    : [
        { key: "nav.home", to: "/dashboard", icon: Home, tour: "sidebar-home" },
        { key: "nav.archive", to: "/archive", icon: Archive, tour: "sidebar-archive" },
      ];

  const createEntries = [
    {
      key: "nav.audioRecording",
      sub: "nav.audioRecordingSub",
      icon: Mic,
      tile: "bg-highlight-lavender",
      run: props.onRecord,
    },
    ...(isDesktop && props.onScreenRecord
      ? [
          {
            key: "nav.screenRecording",
            sub: "nav.screenRecordingSub",
            icon: Monitor,
            tile: "bg-highlight-purple",
            run: props.onScreenRecord,
          },
        ]
      : []),
    {
      key: "nav.uploadFiles",
      sub: "nav.uploadFilesSub",
      icon: Upload,
      tile: "bg-highlight-green",
      run: props.onUpload,
    },
    {
      key: "nav.newFolder",
      sub: "nav.newFolderSub",
      icon: FolderPlus,
      tile: "bg-highlight-blue",
      run: props.onNewFolder,
    },
  ];

  const itemClass = (current: boolean) =>
    cn(
      "flex h-11 w-full items-center gap-3 rounded-lg px-3 text-sm font-medium text-sidebar-foreground transition-colors hover:bg-sidebar-accent focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-sidebar-ring",
      current && "bg-sidebar-accent font-semibold",
      collapsed && "justify-center px-0",
    );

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
      {!isSmallScreen ? (
        <div className={cn("flex items-center gap-2", collapsed ? "flex-col" : "justify-between")}>
          {!collapsed ? (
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
          ) : null}
          <WithTip tip={collapsed ? t("nav.expandSidebar") : t("nav.collapseSidebar")} show>
            <button
              type="button"
              aria-label={collapsed ? t("nav.expandSidebar") : t("nav.collapseSidebar")}
              aria-expanded={!collapsed}
              className="inline-flex size-11 items-center justify-center rounded-lg hover:bg-sidebar-accent"
              onClick={() => props.onCollapsedChange(!props.collapsed)}
            >
              {collapsed ? (
                <PanelLeftOpen className="size-4" aria-hidden />
              ) : (
                <PanelLeftClose className="size-4" aria-hidden />
              )}
            </button>
          </WithTip>
        </div>
      ) : null}

      {!noteTaker ? (
        <DropdownMenu open={createOpen} onOpenChange={setCreateOpen}>
          <WithTip tip={t("nav.createNew")} show={!createOpen}>
            <DropdownMenuTrigger asChild>
              <button
                type="button"
                aria-label={t("nav.createNew")}
                className={cn(
                  "flex h-11 items-center justify-center gap-2 rounded-full bg-primary text-sm font-semibold text-primary-foreground hover:brightness-110",
                  collapsed ? "w-11 self-center" : "w-full",
                )}
              >
                <Plus className="size-4" aria-hidden />
                {!collapsed ? t("common.create") : null}
              </button>
            </DropdownMenuTrigger>
          </WithTip>
          <DropdownMenuContent side={isSmallScreen ? "bottom" : "right"} align="start" sideOffset={8} className="w-66">
            <DropdownMenuLabel>{t("common.create")}</DropdownMenuLabel>
            {createEntries.map((entry) => (
              <DropdownMenuItem key={entry.key} onSelect={() => entry.run()} className="gap-3">
                <span
                  className={cn(
                    "inline-flex size-8 items-center justify-center rounded-md text-foreground",
                    entry.tile,
                  )}
                >
                  <entry.icon className="size-4" aria-hidden />
                </span>
                <span className="flex flex-col">
                  <span className="text-sm font-medium">{t(entry.key)}</span>
                  <span className="text-xs text-muted-foreground">{t(entry.sub)}</span>
                </span>
              </DropdownMenuItem>
            ))}
          </DropdownMenuContent>
        </DropdownMenu>
      ) : null}

      <nav aria-label={t("nav.siteNavigation")} className="flex flex-col gap-1">
        {navItems.map((item) => {
          const current = currentPath === item.to;
          return (
            <WithTip key={item.to} tip={t(item.key)} show>
              <button
                type="button"
                data-tour={item.tour}
                aria-current={current ? "page" : undefined}
                aria-label={collapsed ? t(item.key) : undefined}
                className={itemClass(current)}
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
              className={itemClass(currentPath === "/recovery")}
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
            className={itemClass(false)}
            onClick={() => {
              props.onMobileOpenChange(false);
              props.onSettings();
            }}
          >
            <Settings className="size-4 shrink-0" aria-hidden />
            {!collapsed ? <span className="truncate">{t("nav.settings")}</span> : null}
          </button>
        </WithTip>
      </nav>

      <div className="flex-1" />

      {!isDesktop && !noteTaker && !collapsed && downloadUrl && !downloadDismissed ? (
        <div className="relative rounded-xl border border-sidebar-border bg-background p-3 text-sm">
          <Tooltip>
            <TooltipTrigger asChild>
              <button
                type="button"
                aria-label={t("download.dismiss")}
                className="absolute right-1 top-1 inline-flex size-8 items-center justify-center rounded"
                onClick={() => setDownloadDismissed(true)}
              >
                <X className="size-3.5" aria-hidden />
              </button>
            </TooltipTrigger>
            <TooltipContent side="bottom" sideOffset={4}>
              {t("common.close")}
            </TooltipContent>
          </Tooltip>
          <p className="font-semibold">{t("download.title")}</p>
          <p className="text-xs text-muted-foreground">{t("download.subtitle")}</p>
          <a href={downloadUrl} className="mt-2 inline-flex text-primary underline">
            {t("download.button")}
          </a>
        </div>
      ) : null}

      {props.tourModule && props.onStartTour ? (
        <WithTip tip={t("nav.tour")} show>
          <button
            type="button"
            data-tour="sidebar-tour"
            aria-label={
              collapsed ? t("onboarding.replayPageTour") : `${t("nav.tour")} - ${t("onboarding.replayPageTour")}`
            }
            className={itemClass(false)}
            onClick={(e) => {
              props.onMobileOpenChange(false);
              props.onStartTour?.(props.tourModule!);
              e.currentTarget.blur();
            }}
          >
            <Sparkles className="size-4 shrink-0" aria-hidden />
            {!collapsed ? <span className="truncate">{t("nav.tour")}</span> : null}
          </button>
        </WithTip>
      ) : null}

      <DropdownMenu open={accountOpen} onOpenChange={setAccountOpen}>
        <WithTip tip={user.name.fullName} show={collapsed && !accountOpen}>
          <DropdownMenuTrigger asChild>
            <button
              type="button"
              data-tour="sidebar-sign-out"
              aria-label={`${t("nav.account")} - ${user.name.fullName}`}
              className={itemClass(false)}
            >
              <CircleUser className="size-5 shrink-0" aria-hidden />
              {!collapsed ? (
                <>
                  <span className="flex-1 truncate text-left">{user.name.fullName}</span>
                  <ChevronUp className={cn("size-4 transition-transform", accountOpen && "rotate-180")} aria-hidden />
                </>
              ) : null}
            </button>
          </DropdownMenuTrigger>
        </WithTip>
        <DropdownMenuContent side="top" align="start" sideOffset={8} className="w-64">
          {!noteTaker ? (
            <>
              <DropdownMenuItem onSelect={() => go("/profile")}>{t("nav.viewProfile")}</DropdownMenuItem>
              <DropdownMenuSeparator />
            </>
          ) : null}
          <DropdownMenuItem onSelect={() => props.onLogout()}>{t("nav.signOut")}</DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>

      {!collapsed && !isSmallScreen ? (
        <div
          role="separator"
          aria-orientation="vertical"
          data-testid="sidebar-resize-handle"
          className="absolute inset-y-0 -right-1 w-2 cursor-col-resize"
          onMouseDown={startDrag}
        />
      ) : null}
    </aside>
  );

  if (!isSmallScreen) return aside;
  return (
    <>
      <div
        className="fixed inset-x-0 top-0 z-50 flex items-center gap-2 border-b border-sidebar-border bg-sidebar px-2"
        style={{ height: "var(--mobile-bar-height)" }}
      >
        <button
          type="button"
          aria-label={t("nav.toggleNavigation")}
          aria-expanded={mobileOpen}
          className="inline-flex size-11 items-center justify-center"
          onClick={() => props.onMobileOpenChange(!mobileOpen)}
        >
          {mobileOpen ? <X className="size-5" aria-hidden /> : <Menu className="size-5" aria-hidden />}
        </button>
        <Logo width={24} height={24} />
        <span className="font-heading font-semibold">{t("nav.brandName")}</span>
      </div>
      {mobileOpen ? (
        <div
          className="fixed inset-x-0 bottom-0 z-30 backdrop-blur-sm"
          style={{ top: "var(--mobile-bar-height)" }}
          onClick={() => props.onMobileOpenChange(false)}
        />
      ) : null}
      {aside}
    </>
  );
}
