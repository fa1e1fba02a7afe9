// In a browser, the offer of the desktop program until dismissed.
import { X } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { isDesktop } from "@shell/platform/flags";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { desktopDownloadUrl } from "../download";
import { useSidebarStore } from "./sidebarStore";

export function DownloadCard() {
  const { t } = useTranslation();
  const dismissed = useSidebarStore((s) => s.downloadDismissed);
  const url = !isDesktop ? desktopDownloadUrl() : null;
  if (isDesktop || !url || dismissed) return null;
  return (
    <div className="relative rounded-xl border border-sidebar-border bg-background p-3 text-sm">
      <Tooltip>
        <TooltipTrigger asChild>
          <button
            type="button"
            aria-label={t("download.dismiss")}
            className="absolute right-1 top-1 inline-flex size-8 items-center justify-center rounded"
            onClick={() => useSidebarStore.getState().dismissDownload()}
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
      <a href={url} className="mt-2 inline-flex text-primary underline">
        {t("download.button")}
      </a>
    </div>
  );
}
