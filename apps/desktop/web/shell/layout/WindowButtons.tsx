import { Copy, Minus, Square, X } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";

export interface WindowButtonsProps {
  isMaximized: boolean;
  onMinimize(): void;
  onToggleMaximize(): void;
  onClose(): void;
  className?: string;
}

const base =
  "inline-flex h-full w-12 items-center justify-center text-muted-foreground transition-colors hover:bg-muted hover:text-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring";

export function WindowButtons({ isMaximized, onMinimize, onToggleMaximize, onClose, className }: WindowButtonsProps) {
  const { t } = useTranslation();
  return (
    <div className={cn("flex h-full items-stretch", className)} data-window-buttons="">
      <button
        type="button"
        className={base}
        aria-label={t("titleBar.minimize")}
        title={t("titleBar.minimize")}
        onClick={onMinimize}
      >
        <Minus className="size-4" aria-hidden />
      </button>
      <button
        type="button"
        className={base}
        aria-label={isMaximized ? t("titleBar.restore") : t("titleBar.maximize")}
        title={isMaximized ? t("titleBar.restore") : t("titleBar.maximize")}
        onClick={onToggleMaximize}
      >
        {isMaximized ? <Copy className="size-3.5" aria-hidden /> : <Square className="size-3.5" aria-hidden />}
      </button>
      <button
        type="button"
        className={cn(base, "hover:bg-destructive hover:text-destructive-foreground")}
        aria-label={t("titleBar.close")}
        title={t("titleBar.close")}
        onClick={onClose}
      >
        <X className="size-4" aria-hidden />
      </button>
    </div>
  );
}
