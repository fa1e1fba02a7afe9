import { Copy, Minus, Square, X } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import looks from "virtual:first-page-looks";

export interface WindowButtonsProps {
  isMaximized: boolean;
  onMinimize(): void;
  onToggleMaximize(): void;
  onClose(): void;
}

// On the welcome page too: the looks are merged at build time (firstPageLooks.ts).
export function WindowButtons({ isMaximized, onMinimize, onToggleMaximize, onClose }: WindowButtonsProps) {
  const { t } = useTranslation();
  return (
    <div className="flex h-full items-stretch" data-window-buttons="">
      <button
        type="button"
        className={looks.windowButton}
        aria-label={t("titleBar.minimize")}
        title={t("titleBar.minimize")}
        onClick={onMinimize}
      >
        <Minus className="size-4" aria-hidden />
      </button>
      <button
        type="button"
        className={looks.windowButton}
        aria-label={isMaximized ? t("titleBar.restore") : t("titleBar.maximize")}
        title={isMaximized ? t("titleBar.restore") : t("titleBar.maximize")}
        onClick={onToggleMaximize}
      >
        {isMaximized ? <Copy className="size-3.5" aria-hidden /> : <Square className="size-3.5" aria-hidden />}
      </button>
      <button
        type="button"
        className={looks.windowClose}
        aria-label={t("titleBar.close")}
        title={t("titleBar.close")}
        onClick={onClose}
      >
        <X className="size-4" aria-hidden />
      </button>
    </div>
  );
}
