import { useCallback } from "react";
import { useNavigate } from "@tanstack/react-router";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useAuthStore } from "@shell/auth/authStore";
import { ProfileView } from "./ProfileView";
import { useLogoutGuard, type SignOutOptions } from "@shell/data/logoutGuard";

export function ProfilePage() {
  const user = useAuthStore((s) => s.user);
  const navigate = useNavigate();
  const { t } = useTranslation();
  const signOut = useCallback(
    async (options: SignOutOptions) => {
      await useAuthStore.getState().logout(options);
      toast.success(t("toast.signedOut"));
      await navigate({ to: "/" });
    },
    [navigate, t],
  );
  const { requestLogout, logoutGuardDialog } = useLogoutGuard(signOut);
  if (!user) return null;
  return (
    <>
      <ProfileView user={user} onLogout={requestLogout} onNavigateHome={() => void navigate({ to: "/dashboard" })} />
      {logoutGuardDialog}
    </>
  );
}
