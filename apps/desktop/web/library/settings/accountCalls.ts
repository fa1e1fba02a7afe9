// The account calls as the settings use them: service failures become the
// message the tab shows.
import { apiErrorDetail, isApiError } from "@shell/api/ApiError";
import { changePassword, updateLocation } from "@shell/auth/authApi";
import { useAuthStore } from "@shell/auth/authStore";
import { i18n } from "@shell/i18n";

function serviceMessage(error: unknown): string | null {
  return apiErrorDetail(error, "message") ?? apiErrorDetail(error, "error");
}

const PASSWORD_STATUS_KEYS: Readonly<Record<number, string>> = {
  400: "settings.passwordRequirementsFailed",
  401: "settings.currentPasswordIncorrect",
  403: "settings.currentPasswordIncorrect",
  429: "settings.tooManyAttempts",
};

/** The password is sent as typed: the service judges it. */
export async function changeSettingsPassword(currentPassword: string, newPassword: string): Promise<void> {
  try {
    await changePassword(currentPassword, newPassword);
  } catch (error) {
    if (!isApiError(error)) throw error;
    const text = serviceMessage(error);
    if (text) throw new Error(text, { cause: error });
    const key = Object.hasOwn(PASSWORD_STATUS_KEYS, error.status) ? PASSWORD_STATUS_KEYS[error.status] : undefined;
    if (key) throw new Error(i18n.t(key), { cause: error });
    throw error;
  }
}

/** On success the signed-in user carries the new location; the stored sign-in copy is left as it was. */
export async function updateSettingsLocation(location: string): Promise<void> {
  const userId = useAuthStore.getState().user?.id;
  try {
    await updateLocation(location);
  } catch (error) {
    const text = serviceMessage(error);
    if (text) throw new Error(text, { cause: error });
    throw error;
  }
  const user = useAuthStore.getState().user;
  if (user && user.id === userId) useAuthStore.setState({ user: { ...user, location } });
}
