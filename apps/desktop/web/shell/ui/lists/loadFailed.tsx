// What a list shows when its load failed: never its empty state, which would
// tell the user their account is empty.
import { RotateCwIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";

export function LoadFailed({ onRetry, className }: { onRetry?: () => void; className?: string }) {
  const { t } = useTranslation();
  return (
    <div
      role="alert"
      data-slot="load-failed"
      className={cn("flex flex-col items-center gap-1 py-10 text-center", className)}
    >
      <p className="font-bold">{t("dashboard.loadFailed")}</p>
      <p className="text-sm text-muted-foreground">{t("dashboard.loadFailedDescription")}</p>
      {onRetry ? (
        <Button variant="secondary" className="mt-3" onClick={onRetry}>
          <RotateCwIcon aria-hidden="true" />
          {t("common.tryAgain")}
        </Button>
      ) : null}
    </div>
  );
}
