import { useEffect, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { login, MalformedAuthAnswerError, sendForgotPasswordEmail } from "@shell/auth/authApi";
import { useAuthStore } from "@shell/auth/authStore";
import { signInKeptBetweenRuns } from "@shell/auth/tokenStorage";
import { AuthPageLayout, useDocumentTitle } from "./auth/parts";
import { BackToLogo } from "./auth/BackToLogo";
import { LoginPanel } from "./auth/LoginPanel";
import type { LoginValues } from "./auth/validation";

const log = createLogger("LoginPage");

export function LoginPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [error, setError] = useState<string | null>(null);
  const [isLoading, setLoading] = useState(false);
  const [signInNotKept, setSignInNotKept] = useState(false);
  useDocumentTitle(t("auth.pageTitleLogIn"));
  useEffect(() => {
    let alive = true;
    void signInKeptBetweenRuns().then((kept) => {
      if (alive) setSignInNotKept(!kept);
    });
    return () => {
      alive = false;
    };
  }, []);

  const submit = async (values: LoginValues) => {
    setError(null);
    setLoading(true);
    try {
      const data = await login(values.email, values.password, values.rememberMe);
      useAuthStore.getState().setAuth(data.self, data.accessToken);
      toast.success(t("toast.welcomeBack"));
      await navigate({ to: "/dashboard" });
    } catch (err) {
      if (err instanceof MalformedAuthAnswerError) {
        // The password was right; the service's answer was not usable. Saying
        // otherwise would send the user after a password that works.
        log.error("Login failed: the service's answer could not be used", err.message);
        setError(t("auth.serviceAnswerUnusable"));
        toast.error(t("auth.serviceAnswerUnusable"));
        return;
      }
      log.warn("Login failed", err);
      setError(t("auth.invalidCredentials"));
      toast.error(t("toast.loginFailed"));
    } finally {
      setLoading(false);
    }
  };

  const forgotPassword = async (email: string) => {
    setError(null);
    if (!email) {
      setError(t("auth.enterEmailFirst"));
      return;
    }
    try {
      await sendForgotPasswordEmail(email);
      toast.success(t("toast.passwordResetSent"));
    } catch (err) {
      log.warn("Failed to send password reset email", err);
      setError(t("auth.passwordResetFailed"));
      toast.error(t("toast.passwordResetFailed"));
    }
  };

  return (
    <AuthPageLayout backSlot={<BackToLogo to="/" label={t("auth.backToWelcome")} />}>
      <LoginPanel
        onSubmit={submit}
        onMagicLink={(email) => void navigate({ to: "/magic-link", search: email ? { email } : {} })}
        onForgotPassword={(email) => void forgotPassword(email)}
        onSignUp={() => void navigate({ to: "/signup" })}
        error={error}
        isLoading={isLoading}
        signInNotKept={signInNotKept}
      />
    </AuthPageLayout>
  );
}
