import { useTranslation } from "@shell/i18n";

/** What the window shows while the signed-in user is being restored. */
export function LoadingView() {
  const { t } = useTranslation();
  return (
    <div
      role="status"
      aria-label={t("common.loadingAriaLabel")}
      className="flex min-h-screen w-full items-center justify-center bg-background"
    >
      <span className="sr-only">{t("common.loading")}</span>
    </div>
  );
}

/** The same status in a page's place while the page's module loads. */
export function PageLoadingView() {
  const { t } = useTranslation();
  return (
    <div
      role="status"
      aria-label={t("common.loadingAriaLabel")}
      data-testid="page-loading"
      className="flex min-h-full w-full items-center justify-center bg-background"
    >
      <span className="sr-only">{t("common.loading")}</span>
    </div>
  );
}
