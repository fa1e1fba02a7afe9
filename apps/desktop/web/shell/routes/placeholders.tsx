// Pages of areas still being built: each route shows a named stand-in.
import { useTranslation } from "@shell/i18n";

export function PlaceholderPage({ name, detail }: { name: string; detail?: string }) {
  const { t } = useTranslation();
  return (
    <section className="mx-auto flex w-full max-w-3xl flex-col gap-2 p-8" data-placeholder={name}>
      <h1 className="font-heading text-3xl font-semibold text-foreground">{name}</h1>
      <p className="text-sm text-muted-foreground">{t("nav.brandName")}: this page is not built yet.</p>
      {detail ? <p className="text-xs text-muted-foreground">{detail}</p> : null}
    </section>
  );
}
