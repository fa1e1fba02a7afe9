import type { ReactNode } from "react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@shell/ui/select";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import type { SignUpForm } from "@shell/auth/authApi";
import { COUNTRIES, MESSAGES, signUpSchema, type SignUpValues } from "./validation";
import { useAuthForm } from "./useAuthForm";
import {
  EmailField,
  FieldErrorText,
  FieldTooltip,
  InlineError,
  PasswordRuleList,
  PasswordRuleLiveList,
  PasswordInput,
  PrivacyNotice,
  fieldAria,
} from "./parts";

export interface SignUpPanelProps {
  onSubmit(values: SignUpForm): void | Promise<void>;
  loginSlot: ReactNode;
  error?: string | null;
  isLoading: boolean;
}

export function SignUpPanel({ onSubmit, loginSlot, error, isLoading }: SignUpPanelProps) {
  const { t } = useTranslation();
  const { form, shownError, hasErrors, isSubmitting } = useAuthForm<SignUpValues>(signUpSchema, {
    firstName: "",
    lastName: "",
    email: "",
    country: "",
    password: "",
    confirmPassword: "",
  });
  const password = form.watch("password");
  const country = form.watch("country");
  const busy = isSubmitting || isLoading;
  const errors = {
    firstName: shownError("firstName"),
    lastName: shownError("lastName"),
    email: shownError("email"),
    country: shownError("country"),
    password: shownError("password"),
    confirmPassword: shownError("confirmPassword"),
  };

  const submit = form.handleSubmit((values) => {
    if (values.password !== values.confirmPassword) {
      form.setError("confirmPassword", { type: "mismatch", message: MESSAGES.passwordsDiffer });
      return;
    }
    return onSubmit({ ...values, name: `${values.firstName} ${values.lastName}`.trim() });
  });

  const textField = (field: "firstName" | "lastName", autoComplete: string, labelKey: string, hintKey: string) => (
    <div>
      <Label htmlFor={field} className="sr-only">
        {t(labelKey)}
      </Label>
      <FieldTooltip content={t(hintKey)} descriptionId={`${field}-desc`}>
        <Input
          id={field}
          type="text"
          autoComplete={autoComplete}
          placeholder={t(labelKey)}
          {...fieldAria(field, errors[field])}
          {...form.register(field)}
        />
      </FieldTooltip>
      <FieldErrorText field={field} message={errors[field]} />
    </div>
  );

  return (
    <div>
      <h1 className="font-heading text-3xl font-semibold">{t("auth.signUp")}</h1>
      <p className="text-sm text-muted-foreground">{t("auth.signUpSubtitle")}</p>
      <p className="mt-2 flex items-center gap-1.5 text-sm text-muted-foreground">
        {t("auth.orgQuestion")}
        <Tooltip>
          <TooltipTrigger asChild>
            <span className="inline-flex size-4 cursor-help items-center justify-center rounded-full border border-muted-foreground/50 text-[0.65rem] font-bold">
              ?
            </span>
          </TooltipTrigger>
          <TooltipContent side="right" sideOffset={8} className="max-w-64 whitespace-normal">
            {t("auth.orgTooltip")}
          </TooltipContent>
        </Tooltip>
      </p>
      <form noValidate className="mt-6 flex flex-col gap-5" onSubmit={submit}>
        <InlineError error={error} />
        <div className="grid grid-cols-2 gap-3">
          {textField("firstName", "given-name", "auth.firstName", "auth.firstNameTooltip")}
          {textField("lastName", "family-name", "auth.lastName", "auth.lastNameTooltip")}
        </div>
        <EmailField tooltip={t("auth.emailSignupTooltip")} error={errors.email} registration={form.register("email")} />
        <div>
          <Label htmlFor="country" className="sr-only">
            {t("auth.country")}
          </Label>
          <Select
            value={country || undefined}
            onValueChange={(v) =>
              form.setValue("country", v, { shouldValidate: true, shouldDirty: true, shouldTouch: true })
            }
            onOpenChange={(open) => {
              if (!open) void form.trigger("country");
            }}
          >
            <SelectTrigger
              id="country"
              className="h-11 w-full"
              aria-invalid={errors.country ? true : undefined}
              aria-describedby={errors.country ? "country-error" : undefined}
              onBlur={() => form.setValue("country", form.getValues("country"), { shouldTouch: true })}
            >
              <SelectValue placeholder={t("auth.country")} />
            </SelectTrigger>
            <SelectContent position="popper">
              {COUNTRIES.map((c) => (
                <SelectItem key={c.code} value={c.code} className="rounded-lg px-4 py-3">
                  <span className="flex items-center gap-3">
                    {c.flag ? (
                      <img
                        src={c.flag}
                        alt={t("country.flagAlt", { country: t(c.nameKey) })}
                        className="h-4 w-7 object-cover"
                      />
                    ) : (
                      <span className="inline-flex h-4 w-7 items-center justify-center" aria-hidden>
                        🌐
                      </span>
                    )}
                    <span className="text-base font-medium">{t(c.nameKey)}</span>
                  </span>
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
          <FieldErrorText field="country" message={errors.country} />
        </div>
        <div>
          <PasswordInput
            id="password"
            label={t("auth.password")}
            tooltip={<PasswordRuleList password={password} />}
            autoComplete="new-password"
            error={errors.password}
            registration={form.register("password", { deps: ["confirmPassword"] })}
          />
          <PasswordRuleLiveList password={password} />
          {password ? <FieldErrorText field="password" message={errors.password} srOnly /> : null}
        </div>
        <div>
          <PasswordInput
            id="confirmPassword"
            label={t("auth.confirmPassword")}
            tooltip={t("auth.confirmPasswordTooltip")}
            autoComplete="new-password"
            error={errors.confirmPassword}
            registration={form.register("confirmPassword")}
          />
          <FieldErrorText field="confirmPassword" message={errors.confirmPassword} />
        </div>
        <Button type="submit" size="lg" className="w-full" disabled={hasErrors || isLoading} aria-busy={busy}>
          {busy ? t("auth.creatingAccount") : t("auth.register")}
        </Button>
        <PrivacyNotice actionKey="auth.actionSigningUp" />
      </form>
      <p className="mt-4 text-center text-sm">
        {t("auth.alreadyHaveAccount")} {loginSlot}
      </p>
    </div>
  );
}
