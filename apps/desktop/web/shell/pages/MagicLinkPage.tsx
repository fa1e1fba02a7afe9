import { useState, type ReactNode } from "react";
import { Link } from "@tanstack/react-router";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { requestMagicLink } from "@shell/auth/authApi";
import { Button } from "@shell/ui/button";
import { AuthPageLayout, EmailField, InlineError, useDocumentTitle } from "./auth/parts";
import { BackToLogo } from "./auth/BackToLogo";
import { emailSchema, type EmailValues } from "./auth/validation";
import { useAuthForm } from "./auth/useAuthForm";

const log = createLogger("MagicLinkPage");

export interface MagicLinkPanelProps {
  onSubmit(values: EmailValues): void | Promise<void>;
  loginSlot: ReactNode;
  error?: string | null;
  isLoading: boolean;
  defaultEmail: string;
}

export function MagicLinkPanel({ onSubmit, loginSlot, error, isLoading, defaultEmail }: MagicLinkPanelProps) {
  const { t } = useTranslation();
  const { form, shownError, hasErrors, isSubmitting } = useAuthForm<EmailValues>(emailSchema, { email: defaultEmail });
  const emailError = shownError("email");
  const busy = isSubmitting || isLoading;
  return (
    <div>
      <h1 className="font-heading text-3xl font-semibold">{t("auth.magicLink")}</h1>
      <p className="text-sm text-muted-foreground">{t("auth.magicLinkSubtitle")}</p>
      <form noValidate className="mt-6 flex flex-col gap-4" onSubmit={form.handleSubmit((v) => onSubmit(v))}>
        <InlineError error={error} />
        <EmailField tooltip={t("auth.emailTooltip")} error={emailError} registration={form.register("email")} />
        <Button type="submit" size="lg" className="w-full" disabled={hasErrors || isLoading} aria-busy={busy}>
          {busy ? t("auth.sending") : t("auth.sendMagicLink")}
        </Button>
      </form>
      <p className="mt-4 text-center text-sm text-muted-foreground">{loginSlot}</p>
    </div>
  );
}

export function MagicLinkPage({ defaultEmail }: { defaultEmail: string }) {
  const { t } = useTranslation();
  const [error, setError] = useState<string | null>(null);
  const [isLoading, setLoading] = useState(false);
  const [sent, setSent] = useState(false);
  useDocumentTitle(t("auth.pageTitleCheckInbox"));

  const submit = async ({ email }: EmailValues) => {
    setError(null);
    setLoading(true);
    try {
      await requestMagicLink(email);
      setSent(true);
    } catch (err) {
      log.warn("Failed to send magic link", err);
      setError(t("auth.magicLinkFailed"));
    } finally {
      setLoading(false);
    }
  };

  return (
    <AuthPageLayout backSlot={<BackToLogo to="/login" label={t("auth.backToLogin")} />}>
      {sent ? (
        <div>
          <h1 className="font-heading text-3xl font-semibold">{t("auth.checkInbox")}</h1>
          <p className="mt-2 text-sm text-muted-foreground">
            We've sent a magic link to your email address. Click the link to log in.
          </p>
          <p className="mt-4 text-center">
            <Link to="/login" className="text-primary hover:underline">
              {t("auth.backToLogin")}
            </Link>
          </p>
        </div>
      ) : (
        <MagicLinkPanel
          onSubmit={submit}
          error={error}
          isLoading={isLoading}
          defaultEmail={defaultEmail}
          loginSlot={
            <Link to="/login" className="hover:underline">
              {t("auth.backToLogin")}
            </Link>
          }
        />
      )}
    </AuthPageLayout>
  );
}
