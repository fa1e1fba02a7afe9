// Wipes the previous user's data when a different account signs in here.
import { useEffect, useRef } from "react";
import { useAuthStore } from "@shell/auth/authStore";
import { clearUserData } from "./clearUserData";
import { checkDataOwner, recordDataOwner } from "./dataOwner";
import { pageQueryCache, setPageQueryCache, type QueryCache } from "./pageQueryCache";

export { setPageQueryCache, type QueryCache };

const NOTHING_SEEN = Symbol("nothing seen");
const SIGNED_OUT = Symbol("signed out");

export function useAccountSwitchGuard(queryClient: QueryCache = pageQueryCache): void {
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const isInitialising = useAuthStore((s) => s.isInitialising);
  const lastSeen = useRef<string | typeof NOTHING_SEEN | typeof SIGNED_OUT>(NOTHING_SEEN);

  useEffect(() => {
    if (isInitialising) return;
    if (!userId) {
      lastSeen.current = SIGNED_OUT;
      return;
    }
    const signedInThisRun = lastSeen.current === SIGNED_OUT;
    lastSeen.current = userId;
    let superseded = false;
    void checkDataOwner(userId).then(({ result, hash }) => {
      if (superseded) return;
      if (result === "mismatch" || (result === "none" && signedInThisRun)) {
        queryClient.clear();
        clearUserData();
      }
      recordDataOwner(hash);
    });
    return () => {
      superseded = true;
    };
  }, [userId, isInitialising, queryClient]);
}
