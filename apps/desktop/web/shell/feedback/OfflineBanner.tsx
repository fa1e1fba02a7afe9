import { useEffect, useState } from "react";
import { WifiOffIcon, XIcon } from "lucide-react";
import { focusRing } from "@shell/config/constants";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { useOnlineStatus } from "@shell/feedback/useOnlineStatus";

export const RECONNECTED_NOTICE_MS = 3000;

const pill =
  "absolute top-3 left-1/2 z-[100] flex -translate-x-1/2 items-center gap-3 rounded-xl border px-4 py-2.5 text-sm font-medium shadow-lg backdrop-blur-sm";

export function OfflineBanner() {
  const online = useOnlineStatus();
  const [dismissed, setDismissed] = useState(false);
  const [showReconnected, setShowReconnected] = useState(false);
  const [wasOffline, setWasOffline] = useState(false);

  useEffect(() => {
    if (!online) {
      setWasOffline(true);
      setDismissed(false);
      setShowReconnected(false);
      return;
    }
    if (!wasOffline) return;
    setShowReconnected(true);
    const timer = setTimeout(() => {
      setShowReconnected(false);
      setWasOffline(false);
    }, RECONNECTED_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [online, wasOffline]);

  if (showReconnected && online) return <OfflineBannerView kind="reconnected" />;
  if (!online && !dismissed) return <OfflineBannerView kind="offline" onDismiss={() => setDismissed(true)} />;
  return null;
}

export interface OfflineBannerViewProps {
  kind: "offline" | "reconnected";
  onDismiss?: () => void;
}

/** The two looks of the banner. */
export function OfflineBannerView({ kind, onDismiss }: OfflineBannerViewProps) {
  const { t } = useTranslation();
  if (kind === "reconnected") {
    return (
      <div
        role="status"
        className={cn(pill, "border-status-success-border bg-status-success-subtle text-status-success-foreground")}
      >
        <span className="size-2 shrink-0 rounded-full bg-status-success motion-safe:animate-pulse" aria-hidden="true" />
        {t("offline.reconnected")}
      </div>
    );
  }
  return (
    <div
      role="status"
      className={cn(pill, "border-status-warning-border bg-status-warning-subtle text-status-warning-foreground")}
    >
      <WifiOffIcon className="size-4 shrink-0" aria-hidden="true" />
      <span>{t("offline.message")}</span>
      <button
        type="button"
        aria-label={t("common.close")}
        className={cn("rounded-md p-1 hover:bg-status-warning-subtle", focusRing)}
        onClick={onDismiss}
      >
        <XIcon className="size-3.5" aria-hidden="true" />
      </button>
    </div>
  );
}
