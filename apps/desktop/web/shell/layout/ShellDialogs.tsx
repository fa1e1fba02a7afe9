// The settings dialog the signed-in frame hosts.
import { useTranslation } from "@shell/i18n";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@shell/ui/dialog";
import { Label } from "@shell/ui/label";
import { isDesktop } from "@shell/platform/flags";
import { Button } from "@shell/ui/button";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@shell/ui/select";
import { ZOOM_PRESETS, useZoomStore } from "@shell/zoom/zoomStore";
import type { Release } from "@shell/releaseNotes/releaseNotes";

export interface SettingsDialogProps {
  open: boolean;
  onClose(): void;
  locked: boolean;
  releases?: readonly Release[];
  onReplayTour?(): void;
}

export function SettingsDialog({ open, onClose, locked, releases = [], onReplayTour }: SettingsDialogProps) {
  const { t } = useTranslation();
  const zoomLevel = useZoomStore((s) => s.zoomLevel);
  return (
    <Dialog
      open={open}
      // During the guided tour the dialog is not modal, so the tour's tooltip keeps the keyboard.
      modal={!locked}
      onOpenChange={(next) => {
        if (!next && !locked) onClose();
      }}
    >
      <DialogContent data-testid="settings-dialog">
        <DialogHeader>
          <DialogTitle>{t("settings.title")}</DialogTitle>
          <DialogDescription>The settings are not built yet.</DialogDescription>
        </DialogHeader>
        {isDesktop ? (
          <div className="flex flex-col gap-2">
            <Label id="settings-app-zoom-label">{t("settings.appZoom")}</Label>
            <p className="text-xs text-muted-foreground">{t("settings.appZoomDescription")}</p>
            <Select value={String(zoomLevel)} onValueChange={(v) => useZoomStore.getState().setZoomLevel(Number(v))}>
              <SelectTrigger aria-labelledby="settings-app-zoom-label" aria-label={t("settings.selectAppZoom")}>
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {ZOOM_PRESETS.map((level) => (
                  <SelectItem key={level} value={String(level)}>
                    {t("settings.appZoomPercent", { percent: level })}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
        ) : null}
        {onReplayTour ? (
          <div className="flex flex-col gap-2">
            <p className="text-sm font-medium">{t("settings.onboardingTour")}</p>
            <p className="text-xs text-muted-foreground">{t("settings.onboardingTourDescription")}</p>
            <Button variant="outline" onClick={onReplayTour}>
              {t("settings.replayTour")}
            </Button>
          </div>
        ) : null}
        <p className="text-xs text-muted-foreground" data-testid="settings-version">
          v{releases[0]?.version ?? "0.0.0"}
        </p>
      </DialogContent>
    </Dialog>
  );
}
