// Route guards; before the restore has settled they let navigation through.
import { redirect } from "@tanstack/react-router";
import { useAuthStore, waitForAuthSettled } from "@shell/auth/authStore";
import { isInstructor } from "@shell/preferences/roles";

export function guestGuard(): void {
  const { isInitialising, isAuthenticated } = useAuthStore.getState();
  if (!isInitialising && isAuthenticated) throw redirect({ to: "/dashboard", replace: true });
}

export function signedInGuard(): void {
  const { isInitialising, isAuthenticated } = useAuthStore.getState();
  if (!isInitialising && !isAuthenticated) throw redirect({ to: "/", replace: true });
}

export async function instructorGuard(): Promise<void> {
  await waitForAuthSettled();
  const { isAuthenticated, user } = useAuthStore.getState();
  if (!isAuthenticated) throw redirect({ to: "/", replace: true });
  if (!isInstructor(user)) throw redirect({ to: "/dashboard", replace: true });
}
