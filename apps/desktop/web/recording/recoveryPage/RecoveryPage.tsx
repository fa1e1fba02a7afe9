// The /recovery page: every recording and file that never reached the
// service, to upload again from the cached media or to discard.
import { useCallback, useMemo, useRef, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { useSessionStore } from "../../data/sessions/sessionStore";
import { deleteRecoveryMedia, readRecoveryMedia } from "../../data/recovery/recoveryMedia";
import type { RecordingMedia } from "../../data/uploads/multipartUpload";
import { useUploadRecoveryStore } from "../../data/recovery/uploadRecoveryStore";
import { isShownOnRecoveryPage, uploadRecoveredMedia } from "./recoverEntry";
import { RecoveryList } from "./RecoveryList";
import type { RecoveryProgress } from "./RecoveryCard";

const log = createLogger("RecoveryPage");

export function RecoveryPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const all = useUploadRecoveryStore((s) => s.pendingSessions);
  const shown = useMemo(() => all.filter(isShownOnRecoveryPage), [all]);
  const shownRef = useRef(shown);
  shownRef.current = shown;
  const [busy, setBusy] = useState<Set<string>>(new Set());
  const busyRef = useRef(busy);
  busyRef.current = busy;
  const goHome = useCallback(() => void navigate({ to: "/dashboard" }), [navigate]);

  const markBusy = (id: string, on: boolean) =>
    setBusy((prev) => {
      const next = new Set(prev);
      if (on) next.add(id);
      else next.delete(id);
      busyRef.current = next;
      return next;
    });

  const onRecover = useCallback(
    async (recoveryId: string, onProgress?: RecoveryProgress) => {
      const entries = shownRef.current;
      const entry = entries.find((e) => e.recoveryId === recoveryId);
      if (!entry) return;
      const lastOne = entries.length <= 1;
      markBusy(recoveryId, true);
      const store = useUploadRecoveryStore.getState();
      try {
        let media: RecordingMedia | null;
        try {
          media = await readRecoveryMedia(entry);
        } catch (err) {
          // A cache that cannot be read now may be readable later: the entry stays.
          log.warn("Failed to read the cached recording", err);
          toast.error(t("toast.recoveredSessionUploadFailed", { title: entry.title }));
          return;
        }
        if (!media) {
          store.removePendingSession(recoveryId);
          toast.error(t("toast.cachedDataNotFound"));
          return;
        }
        try {
          await uploadRecoveredMedia(entry, media, onProgress);
        } catch (err) {
          log.warn("Failed to upload recovered session", err);
          toast.error(t("toast.recoveredSessionUploadFailed", { title: entry.title }));
          return;
        }
        await deleteRecoveryMedia(entry).catch(() => undefined);
        store.removePendingSession(recoveryId);
        useSessionStore.getState().reset();
        toast.success(t("toast.recoveredSessionUploaded", { title: entry.title }));
        if (lastOne) goHome();
      } finally {
        markBusy(recoveryId, false);
      }
    },
    [goHome, t],
  );

  const onDiscard = useCallback(
    (recoveryId: string) => {
      if (busyRef.current.has(recoveryId)) return;
      const lastOne = shownRef.current.length <= 1;
      const entry = shownRef.current.find((e) => e.recoveryId === recoveryId);
      if (entry) void deleteRecoveryMedia(entry).catch(() => undefined);
      useUploadRecoveryStore.getState().removePendingSession(recoveryId);
      toast(t("toast.recoverySessionDiscarded"));
      if (lastOne) goHome();
    },
    [goHome, t],
  );

  const onDiscardAll = useCallback(async () => {
    if (busyRef.current.size > 0) return;
    for (const entry of [...shownRef.current]) {
      await deleteRecoveryMedia(entry).catch(() => undefined);
      useUploadRecoveryStore.getState().removePendingSession(entry.recoveryId);
    }
    toast(t("toast.recoveryAllDiscarded"));
    goHome();
  }, [goHome, t]);

  return (
    <RecoveryList
      sessions={shown}
      onRecover={onRecover}
      onDiscard={onDiscard}
      onDiscardAll={() => void onDiscardAll()}
      discardAllDisabled={busy.size > 0}
      onNavigateHome={goHome}
    />
  );
}
