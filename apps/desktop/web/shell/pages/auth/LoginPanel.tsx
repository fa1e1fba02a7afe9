import { Mail } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { Label } from "@shell/ui/label";
import { Checkbox } from "@shell/ui/checkbox";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { loginSchema, type LoginValues } from "./validation";
import { useAuthForm } from "./useAuthForm";
import { EmailField, FieldErrorText, InlineError, OrSeparator, PasswordInput, PrivacyNotice } from "./parts";

export interface LoginPanelProps {
  onSubmit(values: LoginValues): void | Promise<void>;
  onMagicLink(email: string): void;
  onForgotPassword(email: string): void;
  onSignUp(): void;
  error?: string | null;
  isLoading: boolean;
  /** This computer cannot keep a sign-in for the next start (no keyring). */
  signInNotKept?: boolean;
}

export function LoginPanel({
  onSubmit,
  onMagicLink,
  onForgotPassword,
  onSignUp,
  error,
  isLoading,
  signInNotKept = false,
}: LoginPanelProps) {
  const { t } = useTranslation();
  const { form, shownError, hasErrors, isSubmitting } = useAuthForm<LoginValues>(loginSchema, {
    email: "",
    password: "",
    rememberMe: false,
  });
  const emailError = shownError("email");
  const passwordError = shownError("password");
  const rememberMe = form.watch("rememberMe");
  const busy = isSubmitting || isLoading;

  return (
    <div>
      <h1 className="font-heading text-3xl font-semibold">{t("auth.login")}</h1>
      <p className="text-sm text-muted-foreground">{t("auth.loginSubtitle")}</p>
      <form noValidate className="mt-6 flex flex-col gap-4" onSubmit={form.handleSubmit((v) => onSubmit(v))}>
        <InlineError error={error} />
        <EmailField tooltip={t("auth.emailTooltip")} error={emailError} registration={form.register("email")} />
        <div>
          <PasswordInput
            id="password"
            label={t("auth.password")}
            tooltip={t("auth.passwordTooltip")}
            autoComplete="current-password"
            error={passwordError}
            registration={form.register("password")}
          />
          <FieldErrorText field="password" message={passwordError} />
        </div>
        <div className="flex items-center justify-between">
          <Tooltip>
            <TooltipTrigger asChild>
              <div className="flex items-center gap-2">
                <Checkbox
                  id="rememberMe"
                  checked={rememberMe}
                  onCheckedChange={(v) => form.setValue("rememberMe", v === true, { shouldDirty: true })}
                />
                <Label htmlFor="rememberMe" className="cursor-pointer font-normal">
                  {t("auth.rememberMe")}
                </Label>
              </div>
            </TooltipTrigger>
            <TooltipContent>{t("auth.rememberMeTooltip")}</TooltipContent>
          </Tooltip>
          <Tooltip>
            <TooltipTrigger asChild>
              <button
                type="button"
                className="text-sm text-primary hover:underline"
                onClick={() => onForgotPassword(form.getValues("email"))}
              >
                {t("auth.forgotPassword")}
              </button>
            </TooltipTrigger>
            <TooltipContent>{t("auth.forgotPasswordTooltip")}</TooltipContent>
          </Tooltip>
        </div>
        {signInNotKept ? (
          <p role="note" data-slot="sign-in-not-kept" className="text-xs text-muted-foreground">
            {t("auth.signInNotKept")}
          </p>
        ) : null}
        <Button
          type="submit"
          size="lg"
          className="w-full focus-visible:ring-offset-2 focus-visible:ring-offset-card"
          disabled={hasErrors || isLoading}
          aria-busy={busy}
        >
          {busy ? t("auth.loggingIn") : t("auth.logIn")}
        </Button>
        <PrivacyNotice actionKey="auth.actionLoggingIn" />
        <OrSeparator />
        <Tooltip>
          <TooltipTrigger asChild>
            <Button
              type="button"
              variant="secondary"
              size="lg"
              className="w-full"
              disabled={isLoading}
              onClick={() => onMagicLink(form.getValues("email"))}
            >
              <Mail className="size-4" aria-hidden />
              {t("auth.loginWithEmail")}
            </Button>
          </TooltipTrigger>
          <TooltipContent>{t("auth.magicLinkTooltip")}</TooltipContent>
        </Tooltip>
      </form>
      <p className="mt-6 text-center text-sm text-muted-foreground">
        {t("auth.noAccount")}{" "}
        <Tooltip>
          <TooltipTrigger asChild>
            <button type="button" className="text-primary hover:underline" onClick={onSignUp}>
              {t("auth.signUp")}
            </button>
          </TooltipTrigger>
          <TooltipContent>{t("auth.signUpTooltip")}</TooltipContent>
        </Tooltip>
      </p>
    </div>
  );
}
