// The profile page body: the signed-in account, read-only, and the way out.
import { useState, type ComponentType } from "react";
import { CalendarIcon, ChevronLeftIcon, LogOutIcon, MailIcon, MapPinIcon, UserIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import type { User } from "@shell/auth/types";
import { cn } from "@shell/lib/cn";
import { formatDateTime, useDateFormat } from "@shell/lib/format";
import { Button } from "@shell/ui/button";
import { focusRing } from "@shell/config/constants";

export const REVEAL_ID_CLICKS = 10;

export function ProfileInfoRow({
  icon: Icon,
  label,
  value,
}: {
  icon: ComponentType<{ className?: string; "aria-hidden"?: boolean | "true" }>;
  label: string;
  value?: string | null;
}) {
  return (
    <div className="flex items-center gap-3 border-b py-3 last:border-b-0">
      <Icon className="size-4 shrink-0 text-muted-foreground" aria-hidden="true" />
      <div className="flex min-w-0 flex-col">
        <span className="text-xs text-muted-foreground">{label}</span>
        <span className="truncate font-medium">{value ?? "-"}</span>
      </div>
    </div>
  );
}

/** The account's creation time: the client's record first, else the older service's. */
export function memberSince(user: User): string | null {
  return user.meta?.cv?.createdAt ?? user.meta?.tesmora?.createdAt ?? null;
}

export function ProfileView({
  user,
  onLogout,
  onNavigateHome,
}: {
  user: User;
  onLogout: () => void;
  onNavigateHome: () => void;
}) {
  const { t } = useTranslation();
  useDateFormat();
  const [clicks, setClicks] = useState(0);
  const revealed = clicks >= REVEAL_ID_CLICKS;
  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <header className="flex items-center gap-3 px-4 pt-6 sm:px-8">
        <button
          type="button"
          onClick={onNavigateHome}
          className={cn(
            "inline-flex items-center gap-1 rounded-full border px-3 py-1 text-sm font-medium hover:bg-accent",
            focusRing,
          )}
        >
          <ChevronLeftIcon className="size-4" aria-hidden="true" />
          {t("common.back")}
        </button>
        <h1 className="font-heading text-xl font-semibold">{t("nav.profile")}</h1>
      </header>
      <div className="mx-auto flex w-full max-w-2xl flex-col gap-6 overflow-y-auto px-4 py-6 sm:px-8">
        <div className="flex items-center gap-4">
          <span className="inline-flex size-16 shrink-0 items-center justify-center rounded-full bg-primary/10 text-primary">
            <UserIcon className="size-8" aria-hidden="true" />
          </span>
          <div className="flex min-w-0 flex-col">
            <p
              className="truncate text-2xl font-semibold select-none"
              data-slot="profile-name"
              onClick={() => setClicks((n) => n + 1)}
            >
              {user.name?.fullName}
            </p>
            <p className="text-sm text-muted-foreground capitalize">{user.role}</p>
            {revealed ? (
              <p className="font-mono text-xs text-muted-foreground/70" data-slot="profile-id">
                {user.id}
              </p>
            ) : null}
          </div>
        </div>
        <section aria-labelledby="profile-account" className="flex flex-col gap-2">
          <h2 id="profile-account" className="text-sm font-semibold">
            {t("profile.account")}
          </h2>
          <div className="rounded-xl border bg-card px-4">
            <ProfileInfoRow icon={MailIcon} label={t("profile.email")} value={user.email} />
            <ProfileInfoRow icon={UserIcon} label={t("profile.firstName")} value={user.name?.firstName} />
            <ProfileInfoRow icon={UserIcon} label={t("profile.lastName")} value={user.name?.lastName} />
            <ProfileInfoRow icon={MapPinIcon} label={t("profile.location")} value={user.location} />
            <ProfileInfoRow
              icon={CalendarIcon}
              label={t("profile.memberSince")}
              value={formatDateTime(memberSince(user) ?? "")}
            />
          </div>
        </section>
        <div>
          {/* A darker red than the kit's, for 4.5:1 on the profile's tinted page. */}
          <Button variant="destructive" className="text-[#a11b29] dark:text-[#ff8a8f]" onClick={onLogout}>
            <LogOutIcon aria-hidden="true" />
            {t("nav.signOut")}
          </Button>
        </div>
      </div>
    </div>
  );
}
