// The session page tells the settings which upload's reading voices to offer.
import { useEffect } from "react";
import { createLogger } from "@shell/lib/logger";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { getSessionDetail, primaryMediaUpload } from "../../session";

const log = createLogger("SessionUploadForSettings");

/**
 * Publishes the session's media upload as `currentSessionUploadId` while the
 * page stands, and clears it on leaving. A page that already holds the upload
 * id passes it; otherwise the session's detail is read once.
 */
export function useSessionUploadForSettings(sessionId: string, knownUploadId?: string | null): void {
  useEffect(() => {
    const store = useUiPreferencesStore.getState;
    let published: string | null = null;
    let current = true;
    const publish = (id: string | null) => {
      if (!current) return;
      published = id;
      store().setCurrentSessionUploadId(id);
    };
    if (knownUploadId !== undefined) publish(knownUploadId);
    else
      getSessionDetail(sessionId).then(
        (detail) => publish(primaryMediaUpload(detail.uploads)?.id ?? null),
        (error: unknown) => log.warn("Could not read the session's media upload for the settings", error),
      );
    return () => {
      current = false;
      if (published !== null && store().currentSessionUploadId === published) store().setCurrentSessionUploadId(null);
    };
  }, [sessionId, knownUploadId]);
}
