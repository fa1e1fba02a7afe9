// Who is signed in, the account's location and the password form.
import { useState, type FormEvent } from "react";
import { CheckIcon, LoaderCircleIcon } from "lucide-react";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { COUNTRIES } from "@shell/config/constants";
import type { User } from "@shell/auth/types";
import { Button } from "@shell/ui/button";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@shell/ui/select";
import { PasswordField } from "./PasswordField";

export interface AccountTabProps {
  user: User;
  onChangePassword?(currentPassword: string, newPassword: string): Promise<void>;
  onUpdateLocation?(location: string): Promise<void>;
}

function failureText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

export function AccountTab({ user, onChangePassword, onUpdateLocation }: AccountTabProps) {
  const { t } = useTranslation();
  const [location, setLocation] = useState(() => user.location ?? "");
  const [saving, setSaving] = useState(false);
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [submitting, setSubmitting] = useState(false);

  const locationChanged = location !== (user.location ?? "");
  const mismatch = confirmation !== "" && confirmation !== next;
  const canSubmit = current !== "" && next !== "" && confirmation !== "" && !mismatch && !submitting;

  const saveLocation = async () => {
    if (!onUpdateLocation || !locationChanged) return;
    setSaving(true);
    try {
      await onUpdateLocation(location);
      toast.success(t("settings.locationUpdated"));
    } catch (error) {
      toast.error(failureText(error, t("settings.locationUpdateFailed")));
    } finally {
      setSaving(false);
    }
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit || !onChangePassword) return;
    setSubmitting(true);
    try {
      await onChangePassword(current, next);
      toast.success(t("settings.passwordChanged"));
      setCurrent("");
      setNext("");
      setConfirmation("");
    } catch (error) {
      toast.error(failureText(error, t("settings.passwordChangeFailed")));
    } finally {
      setSubmitting(false);
    }
  };

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-col gap-1">
        <h3 className="font-heading text-xl font-semibold">{t("settings.profileTitle")}</h3>
        <p className="text-sm text-muted-foreground">{t("settings.profileDescription")}</p>
      </div>
      <div className="grid gap-4 sm:grid-cols-2">
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="settings-first-name">{t("auth.firstName")}</Label>
          <Input id="settings-first-name" value={user.name?.firstName ?? ""} disabled readOnly className="opacity-70" />
        </div>
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="settings-last-name">{t("auth.lastName")}</Label>
          <Input id="settings-last-name" value={user.name?.lastName ?? ""} disabled readOnly className="opacity-70" />
        </div>
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="settings-email">{t("auth.emailAddress")}</Label>
        <Input id="settings-email" value={user.email ?? ""} disabled readOnly className="opacity-70" />
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="settings-location">{t("profile.location")}</Label>
        <div className="flex items-center gap-2">
          <Select value={location} onValueChange={setLocation} disabled={!onUpdateLocation}>
            <SelectTrigger id="settings-location" className="sm:max-w-[20rem]">
              <SelectValue placeholder={t("auth.country")} />
            </SelectTrigger>
            <SelectContent>
              {COUNTRIES.map((country) => (
                <SelectItem key={country.code} value={country.code}>
                  <span className="flex items-center gap-2">
                    {country.flag ? (
                      <img src={country.flag} alt="" className="h-4 w-6 shrink-0 rounded-sm object-cover" />
                    ) : null}
                    <span>{t(country.nameKey)}</span>
                  </span>
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
          {locationChanged ? (
            <Button size="sm" onClick={() => void saveLocation()} disabled={saving}>
              {saving ? (
                <LoaderCircleIcon className="animate-spin" aria-hidden="true" />
              ) : (
                <CheckIcon aria-hidden="true" />
              )}
              {t("common.save")}
            </Button>
          ) : null}
        </div>
      </div>

      <hr className="border-border" />

      <form className="flex flex-col gap-4" onSubmit={(e) => void submit(e)} noValidate>
        <input
          type="text"
          autoComplete="username"
          value={user.email ?? ""}
          readOnly
          hidden
          tabIndex={-1}
          aria-hidden="true"
        />
        <div className="flex flex-col gap-1">
          <h3 className="text-base font-semibold">{t("settings.changePassword")}</h3>
          <p className="text-sm text-muted-foreground">{t("settings.changePasswordDescription")}</p>
        </div>
        <PasswordField
          id="settings-current-password"
          autoComplete="current-password"
          label={t("settings.currentPassword")}
          placeholder={t("settings.currentPasswordPlaceholder")}
          value={current}
          onChange={setCurrent}
        />
        <div className="flex flex-col gap-4 sm:flex-row sm:items-end">
          <PasswordField
            id="settings-new-password"
            autoComplete="new-password"
            label={t("settings.newPassword")}
            placeholder={t("settings.newPasswordPlaceholder")}
            value={next}
            onChange={setNext}
          />
          <PasswordField
            id="settings-confirm-password"
            autoComplete="new-password"
            label={t("settings.confirmNewPassword")}
            placeholder={t("settings.confirmNewPasswordPlaceholder")}
            value={confirmation}
            onChange={setConfirmation}
          />
          <Button type="submit" disabled={!canSubmit} className="h-11">
            {submitting ? (
              <LoaderCircleIcon className="animate-spin" aria-hidden="true" />
            ) : (
              <CheckIcon aria-hidden="true" />
            )}
            {t("settings.changePassword")}
          </Button>
        </div>
        {mismatch ? (
          <p role="alert" className="text-sm text-destructive">
            {t("settings.passwordMismatch")}
          </p>
        ) : null}
      </form>
    </div>
  );
}
