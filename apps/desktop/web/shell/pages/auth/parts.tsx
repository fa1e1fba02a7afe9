// Pieces shared by the sign-in pages.
import { useState, type ReactNode } from "react";
import type { UseFormRegisterReturn } from "react-hook-form";
import { Check, Eye, EyeOff, Minus } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { ExternalLink } from "@shell/ui/external-link";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { PRIVACY_POLICY_URL, TERMS_URL } from "@shell/config/constants";
import { PASSWORD_RULES } from "./validation";

export { useDocumentTitle } from "./documentTitle";

export function AuthPageLayout({ children, backSlot }: { children: ReactNode; backSlot?: ReactNode }) {
  return (
    <div className="flex min-h-screen flex-col bg-background">
      <div className="p-6 text-muted-foreground hover:text-foreground">{backSlot}</div>
      <div className="flex flex-1 items-center justify-center px-4 py-12">
        <div className="w-full max-w-md rounded-2xl bg-card p-10 text-card-foreground shadow-lg">{children}</div>
      </div>
    </div>
  );
}

export function FieldTooltip({
  content,
  descriptionId,
  children,
}: {
  content: ReactNode;
  descriptionId: string;
  children: ReactNode;
}) {
  return (
    <>
      <span id={descriptionId} className="sr-only">
        {content}
      </span>
      <Tooltip>
        <TooltipTrigger asChild>
          <div>{children}</div>
        </TooltipTrigger>
        <TooltipContent side="right" sideOffset={12} aria-hidden>
          {content}
        </TooltipContent>
      </Tooltip>
    </>
  );
}

export function PasswordVisibilityToggle({ visible, onToggle }: { visible: boolean; onToggle(): void }) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      onClick={onToggle}
      aria-label={visible ? t("auth.hidePassword") : t("auth.showPassword")}
      className="absolute right-2.5 top-1/2 -translate-y-1/2 rounded p-1 text-muted-foreground hover:text-foreground focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
    >
      {visible ? <Eye className="size-4" aria-hidden /> : <EyeOff className="size-4" aria-hidden />}
    </button>
  );
}

export function PasswordRuleList({ password }: { password: string }) {
  const { t } = useTranslation();
  return (
    <div>
      <p className="mb-2 font-semibold text-surface-dark">{t("auth.passwordMustInclude")}</p>
      <ul className="flex flex-col gap-1">
        {PASSWORD_RULES.map((rule) => {
          const met = rule.test(password);
          return (
            <li
              key={rule.labelKey}
              className={cn("flex items-center gap-2", met ? "text-status-success" : "text-muted-foreground")}
              data-met={met}
            >
              {met ? <Check className="size-3" aria-hidden /> : <Minus className="size-3" aria-hidden />}
              {t(rule.labelKey)}
            </li>
          );
        })}
      </ul>
    </div>
  );
}

export function PasswordRuleLiveList({ password }: { password: string }) {
  const { t } = useTranslation();
  return (
    <ul className="sr-only" aria-live="polite" aria-label={t("auth.passwordMustInclude")}>
      {PASSWORD_RULES.map((rule) => (
        <li key={rule.labelKey}>
          {t(rule.labelKey)}: {rule.test(password) ? t("auth.requirementMet") : t("auth.requirementNotMet")}
        </li>
      ))}
    </ul>
  );
}

export function FieldErrorText({
  field,
  message,
  srOnly = false,
}: {
  field: string;
  message: string | null;
  srOnly?: boolean;
}) {
  if (!message) return null;
  return (
    <p id={`${field}-error`} role="alert" className={cn("mt-1 text-xs text-destructive", srOnly && "sr-only")}>
      {message}
    </p>
  );
}

/** The e-mail field of the sign-in forms: a hidden label, its tooltip, the input and its error. */
export function EmailField({
  tooltip,
  error,
  registration,
}: {
  tooltip: string;
  error: string | null;
  registration: UseFormRegisterReturn;
}) {
  const { t } = useTranslation();
  return (
    <div>
      <Label htmlFor="email" className="sr-only">
        {t("auth.emailAddress")}
      </Label>
      <FieldTooltip content={tooltip} descriptionId="email-desc">
        <Input
          id="email"
          type="email"
          autoComplete="email"
          placeholder={t("auth.emailPlaceholder")}
          {...fieldAria("email", error)}
          {...registration}
        />
      </FieldTooltip>
      <FieldErrorText field="email" message={error} />
    </div>
  );
}

/** A password input with its show/hide toggle, under its tooltip; the label doubles as placeholder. */
export function PasswordInput({
  id,
  label,
  tooltip,
  autoComplete,
  error,
  registration,
}: {
  id: string;
  label: string;
  tooltip: ReactNode;
  autoComplete: "current-password" | "new-password";
  error: string | null;
  registration: UseFormRegisterReturn;
}) {
  const [visible, setVisible] = useState(false);
  return (
    <>
      <Label htmlFor={id} className="sr-only">
        {label}
      </Label>
      <FieldTooltip content={tooltip} descriptionId={`${id}-desc`}>
        <div className="relative">
          <Input
            id={id}
            type={visible ? "text" : "password"}
            autoComplete={autoComplete}
            placeholder={label}
            className="pr-10"
            {...fieldAria(id, error)}
            {...registration}
          />
          <PasswordVisibilityToggle visible={visible} onToggle={() => setVisible((v) => !v)} />
        </div>
      </FieldTooltip>
    </>
  );
}

export function InlineError({ error }: { error: string | null | undefined }) {
  if (!error) return null;
  return (
    <div role="alert" className="text-sm text-destructive">
      {error}
    </div>
  );
}

export function PrivacyNotice({ actionKey }: { actionKey: string }) {
  const { t } = useTranslation();
  const link = "text-primary underline underline-offset-2";
  return (
    <p className="text-center text-xs text-muted-foreground">
      {t("auth.privacyNotice", { action: t(actionKey) })}{" "}
      <ExternalLink href={PRIVACY_POLICY_URL} className={link}>
        {t("auth.privacyPolicy")}
      </ExternalLink>{" "}
      {t("auth.and")}{" "}
      <ExternalLink href={TERMS_URL} className={link}>
        {t("auth.termsOfUse")}
      </ExternalLink>
      .
    </p>
  );
}

export function OrSeparator() {
  const { t } = useTranslation();
  return (
    <div role="separator" aria-label={t("common.or")} className="flex items-center">
      <span className="h-px flex-1 bg-border" />
      <span className="mx-3 text-sm text-muted-foreground">{t("common.or")}</span>
      <span className="h-px flex-1 bg-border" />
    </div>
  );
}

/** The aria wiring of a field: its description, and its error once touched. */
export function fieldAria(field: string, shownError: string | null) {
  return {
    "aria-invalid": shownError ? true : undefined,
    "aria-describedby": shownError ? `${field}-desc ${field}-error` : `${field}-desc`,
  } as const;
}
