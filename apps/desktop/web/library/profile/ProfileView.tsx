// The profile page body: who is signed in, and the way out.
import { useTranslation } from "react-i18next";
import type { User } from "@shell/auth/types";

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
  return (
    <section aria-labelledby="profile-heading" className="mx-auto flex max-w-lg flex-col gap-4 p-6">
      <h1 id="profile-heading" className="text-xl font-semibold">
        {user.name?.fullName || user.email}
      </h1>
      <p className="text-muted-foreground">{user.email}</p>
      <div className="flex gap-2">
        <button type="button" className="rounded-md border px-3 py-2" onClick={onNavigateHome}>
          {t("nav.home", { defaultValue: "Home" })}
        </button>
        <button type="button" className="rounded-md border px-3 py-2" onClick={onLogout}>
          {t("nav.signOut", { defaultValue: "Sign out" })}
        </button>
      </div>
    </section>
  );
}
