// The dashboard's notice of the user's own Kestrum recording in progress.
import { RadioIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { formatKestrumElapsed, minutesSince, useNow } from "./kestrumFormat";
import type { ActiveKestrumSession } from "./kestrumsApi";

export interface ActiveKestrumBannerProps {
  session: ActiveKestrumSession;
  onStop: () => void;
  onView: () => void;
}

export function ActiveKestrumBanner({ session, onStop, onView }: ActiveKestrumBannerProps) {
  const { t } = useTranslation();
  const now = useNow(30_000);
  const minutes = minutesSince(session.startedAt, now);
  const parts = [
    session.kestrum.name ?? t("kestrum.banner.unnamedKestrum"),
    t(session.status === "paused" ? "kestrum.cameraList.status.paused" : "kestrum.cameraList.status.recording"),
  ];
  if (minutes !== null) parts.push(t("kestrum.cameraList.recordingSince", { duration: formatKestrumElapsed(minutes) }));
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="active-kestrum-banner"
      className="flex flex-wrap items-center gap-3 rounded-xl border border-status-warning-border bg-status-warning-subtle px-4 py-3 text-status-warning-foreground"
    >
      <span
        aria-hidden="true"
        className="size-2.5 shrink-0 animate-pulse rounded-full bg-status-warning motion-reduce:animate-none"
      />
      <RadioIcon aria-hidden="true" className="size-5 shrink-0" />
      <div className="min-w-0 flex-1">
        <p className="font-semibold">{t("kestrum.banner.activeTitle")}</p>
        <p className="truncate text-sm text-muted-foreground">{parts.join(" · ")}</p>
      </div>
      <div className="flex gap-2">
        <Button size="sm" variant="destructive" onClick={onStop}>
          {t("kestrum.banner.stop")}
        </Button>
        <Button size="sm" variant="outline" onClick={onView}>
          {t("kestrum.banner.view")}
        </Button>
      </div>
    </div>
  );
}
