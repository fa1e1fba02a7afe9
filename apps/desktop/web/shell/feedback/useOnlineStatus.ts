import { useEffect, useState } from "react";

function currentOnline(): boolean {
  return typeof navigator === "undefined" ? true : navigator.onLine;
}

/** Whether the browser reports a network connection, kept current. */
export function useOnlineStatus(): boolean {
  const [online, setOnline] = useState(currentOnline);
  useEffect(() => {
    const goOnline = () => setOnline(true);
    const goOffline = () => setOnline(false);
    const recheck = () => setOnline(currentOnline());
    const onVisibility = () => {
      if (document.visibilityState === "visible") recheck();
    };
    window.addEventListener("online", goOnline);
    window.addEventListener("offline", goOffline);
    window.addEventListener("focus", recheck);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("online", goOnline);
      window.removeEventListener("offline", goOffline);
      window.removeEventListener("focus", recheck);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, []);
  return online;
}
