import { useState } from "react";
import { Link, useNavigate } from "@tanstack/react-router";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { signUp, type SignUpForm } from "@shell/auth/authApi";
import { useAuthStore } from "@shell/auth/authStore";
import { AuthPageLayout, useDocumentTitle } from "./auth/parts";
import { BackToLogo } from "./auth/BackToLogo";
import { SignUpPanel } from "./auth/SignUpPanel";

const log = createLogger("SignUpPage");

export function SignUpPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [error, setError] = useState<string | null>(null);
  const [isLoading, setLoading] = useState(false);
  useDocumentTitle(t("auth.pageTitleSignUp"));

  const submit = async (values: SignUpForm) => {
    setError(null);
    setLoading(true);
    try {
      const data = await signUp(values);
      const { auth, ...user } = data;
      useAuthStore.getState().setAuth(user, auth.accessToken);
      toast.success(t("toast.accountCreated"));
      await navigate({ to: "/dashboard" });
    } catch (err) {
      log.warn("Sign-up failed", err);
      setError(t("toast.accountCreateFailed"));
      toast.error(t("toast.accountCreateFailed"));
    } finally {
      setLoading(false);
    }
  };

  return (
    <AuthPageLayout backSlot={<BackToLogo to="/" label={t("auth.backToWelcome")} />}>
      <SignUpPanel
        onSubmit={submit}
        error={error}
        isLoading={isLoading}
        loginSlot={
          <Link to="/login" className="font-semibold text-primary underline underline-offset-2">
            {t("auth.backToLogin")}
          </Link>
        }
      />
    </AuthPageLayout>
  );
}
