import { useState } from "react";
import { Link, useNavigate } from "@tanstack/react-router";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { isDesktop } from "@shell/platform/flags";
import { completeMagicLinkSignIn } from "@shell/auth/authStore";
import { magicLinkDeepLink } from "@shell/deeplinks/deepLinks";
import { Button } from "@shell/ui/button";
import { Spinner } from "@shell/ui/spinner";
import { AuthPageLayout, InlineError, useDocumentTitle } from "./auth/parts";
import { BackToLogo } from "./auth/BackToLogo";

const log = createLogger("MagicLinkLoginPage");

export function MagicLinkLoginPage({ token }: { token: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [error, setError] = useState<string | null>(null);
  const [isLoading, setLoading] = useState(false);
  useDocumentTitle(t("auth.pageTitleMagicLinkLogin"));

  const continueHere = async () => {
    setError(null);
    setLoading(true);
    try {
      const outcome = await completeMagicLinkSignIn(token);
      if (outcome.status === "signed-in") {
        toast.success(t("toast.welcomeBack"));
        await navigate({ to: "/dashboard" });
      }
    } catch (err) {
      log.warn("Magic link login failed", err);
      setError(t("auth.magicLinkLoginFailed"));
      toast.error(t("toast.magicLinkFailed"));
    } finally {
      setLoading(false);
    }
  };

  return (
    <AuthPageLayout backSlot={<BackToLogo to="/login" label={t("auth.backToLogin")} />}>
      <h1 className="font-heading text-3xl font-semibold">{t("auth.magicLinkLoginTitle")}</h1>
      <p className="text-sm text-muted-foreground">{t("auth.magicLinkLoginSubtitle")}</p>
      <div className="mt-4">
        <InlineError error={error} />
      </div>
      <div className="mt-6 flex flex-col gap-3">
        {!isDesktop ? (
          <Button asChild size="lg" className="w-full">
            <a href={magicLinkDeepLink(token)}>{t("auth.openDesktopApplication")}</a>
          </Button>
        ) : null}
        <Button
          type="button"
          size="lg"
          variant={isDesktop ? "default" : "secondary"}
          className="w-full"
          disabled={isLoading}
          aria-busy={isLoading}
          onClick={() => void continueHere()}
        >
          {isLoading ? t("auth.loggingIn") : t("auth.continueInBrowser")}
        </Button>
      </div>
      {isLoading ? (
        <div role="status" aria-live="polite" className="mt-4 flex items-center justify-center gap-2 text-sm">
          <Spinner className="size-4" />
          {t("auth.loggingIn")}
        </div>
      ) : null}
      <p className="mt-6 text-center">
        <Link to="/login" className="text-primary hover:underline">
          {t("auth.backToLogin")}
        </Link>
      </p>
    </AuthPageLayout>
  );
}
