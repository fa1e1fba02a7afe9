// The settings frame: header, tab navigation, the active tab's pane and the version footer.
import { useLayoutEffect, useRef, useState } from "react";
import { XIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { focusRing } from "@shell/config/constants";
import { focusMainContent } from "@shell/lib/focus";
import { isNoteTaker } from "@shell/preferences/roles";
import type { User } from "@shell/auth/types";
import type { Release } from "@shell/releaseNotes/releaseNotes";
import { useMediaQuery } from "@shell/layout/frameHooks";
import { Button } from "@shell/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@shell/ui/dialog";
import { SETTINGS_TABS, SETTINGS_TOUR_MODULE, SETTINGS_WIDE_QUERY, type SettingsTabId } from "./tabs";
import { TourModuleButton } from "./TourModuleButton";
import { AccountTab } from "./AccountTab";
import { SupportTab } from "./SupportTab";
import { ShortcutsTab } from "./ShortcutsTab";
import { WhatsNewTab } from "./WhatsNewTab";
import { CustomisationTab, type CustomisationTabProps } from "./CustomisationTab";

export interface SettingsDialogProps extends CustomisationTabProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  initialTab: SettingsTabId | null;
  dismissalLocked?: boolean;
  user: User;
  onChangePassword?(currentPassword: string, newPassword: string): Promise<void>;
  onUpdateLocation?(location: string): Promise<void>;
  onReplayTour?(): void;
  releases?: readonly Release[];
}

export function SettingsDialog(props: SettingsDialogProps) {
  const { open, onOpenChange, initialTab, dismissalLocked = false, user, releases = [] } = props;
  const { t } = useTranslation();
  const wide = useMediaQuery(SETTINGS_WIDE_QUERY);
  const [tab, setTab] = useState<SettingsTabId>(initialTab ?? "account");
  const opener = useRef<HTMLElement | null>(null);

  // Before the dialog takes the focus: note where it was, and show the asked-for tab.
  useLayoutEffect(() => {
    if (!open) return;
    const active = document.activeElement;
    opener.current = active instanceof HTMLElement && active !== document.body ? active : null;
    setTab(initialTab ?? "account");
  }, [open, initialTab]);

  const blockWhenLocked = (event: Event) => {
    if (dismissalLocked) event.preventDefault();
  };

  const pane = (() => {
    switch (tab) {
      case "account":
        return (
          <AccountTab user={user} onChangePassword={props.onChangePassword} onUpdateLocation={props.onUpdateLocation} />
        );
      case "support":
        return <SupportTab onReplayTour={props.onReplayTour} />;
      case "customisation":
        return <CustomisationTab {...props} />;
      case "shortcuts":
        return <ShortcutsTab noteTaker={isNoteTaker(user)} />;
      case "whats-new":
        return <WhatsNewTab releases={releases} />;
    }
  })();

  return (
    <Dialog open={open} modal={!dismissalLocked} onOpenChange={(next) => (next ? undefined : onOpenChange(false))}>
      <DialogContent
        data-tour="settings-dialog"
        data-testid="settings-dialog"
        className="h-[90vh] gap-0 p-0 sm:h-[70vh] sm:max-w-[64rem]"
        onEscapeKeyDown={blockWhenLocked}
        onPointerDownOutside={blockWhenLocked}
        onInteractOutside={blockWhenLocked}
        onCloseAutoFocus={(event) => {
          event.preventDefault();
          const target = opener.current;
          opener.current = null;
          if (target?.isConnected) target.focus({ preventScroll: true });
          else focusMainContent();
        }}
      >
        <div className="flex items-center gap-3 border-b border-border px-5 py-4">
          <DialogTitle className="flex-1 text-xl">{t("settings.title")}</DialogTitle>
          <DialogDescription className="sr-only">{t("settings.customisationDescription")}</DialogDescription>
          {wide ? null : (
            <select
              aria-label={t("settings.title")}
              value={tab}
              onChange={(e) => setTab(e.target.value as SettingsTabId)}
              className={cn("h-9 rounded-md border border-input bg-background px-2 text-sm", focusRing)}
            >
              {SETTINGS_TABS.map((entry) => (
                <option key={entry.id} value={entry.id}>
                  {t(entry.labelKey)}
                </option>
              ))}
            </select>
          )}
          <Button
            variant="ghost"
            size="icon-sm"
            aria-label={t("settings.closeSettings")}
            data-tour="settings-close"
            onClick={() => onOpenChange(false)}
          >
            <XIcon aria-hidden="true" />
          </Button>
        </div>
        <div className="flex min-h-0 flex-1">
          {wide ? (
            <nav
              aria-label={t("settings.title")}
              className="flex w-[11rem] shrink-0 flex-col gap-1 border-r border-border p-3"
            >
              {SETTINGS_TABS.map((entry) => {
                const active = entry.id === tab;
                return (
                  <button
                    key={entry.id}
                    type="button"
                    data-tour={`settings-tab-${entry.id}`}
                    aria-current={active ? "page" : undefined}
                    onClick={() => setTab(entry.id)}
                    className={cn(
                      "rounded-md px-3 py-2 text-left text-sm font-medium text-muted-foreground transition-colors hover:bg-accent hover:text-foreground",
                      active && "bg-primary/10 text-foreground",
                      focusRing,
                    )}
                  >
                    {t(entry.labelKey)}
                  </button>
                );
              })}
              <div className="mt-auto pt-3">
                <TourModuleButton moduleKey={SETTINGS_TOUR_MODULE} />
              </div>
            </nav>
          ) : null}
          {/* Focusable, so the keyboard can scroll a pane without controls (shortcuts, release notes). */}
          <div
            className={cn("min-w-0 flex-1 overflow-y-auto p-5", focusRing)}
            data-testid="settings-pane"
            role="region"
            aria-label={t(SETTINGS_TABS.find((entry) => entry.id === tab)!.labelKey)}
            tabIndex={0}
          >
            {pane}
          </div>
        </div>
        <div className="border-t border-border px-5 py-2 text-xs text-muted-foreground" data-testid="settings-version">
          v{releases[0]?.version ?? "0.0.0"}
        </div>
      </DialogContent>
    </Dialog>
  );
}
