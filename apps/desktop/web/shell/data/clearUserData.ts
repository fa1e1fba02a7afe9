// Removes every local trace of the previous user, in a fixed order.
import { createLogger } from "@shell/lib/logger";
import { isDesktop } from "@shell/platform/flags";
import { useSessionStore } from "@shell/sessions/sessionStore";
import { useFolderStore } from "@shell/sessions/folderStore";
import { clearSessionPrefetch } from "@shell/sessions/prefetch";
import { useNavigationHistoryStore } from "@shell/stores/navigationHistoryStore";
import { useDashboardSearchStore } from "@shell/stores/dashboardSearchStore";
import { SEARCH_HISTORY_LISTS, useSearchHistoryStore } from "@shell/stores/searchHistoryStore";
import { useOnboardingStore } from "@shell/stores/onboardingStore";
import { useUiPreferencesStore } from "@shell/stores/uiPreferencesStore";
import { useReadingVoiceStore } from "@shell/stores/readingVoiceStore";
import { useRecordingActivityStore } from "../../recording/stores/recordingActivityStore";
import { flushUploadRecoveryWrites, useUploadRecoveryStore } from "../../recording/recovery/uploadRecoveryStore";
import { useUploadProgressStore } from "../../recording/upload/uploadProgressStore";
import { clearLogFiles, deleteAllRecordingFiles, listRecordingFiles } from "../../recording/files/recordingFiles";
import { clearWipeMarker, writeWipeMarker } from "../../recording/recovery/wipeMarker";
import { clearRecoveryDb } from "../../recording/recovery/recoveryDb";
import { usePoppedPanelsStore } from "../../session/popout/poppedPanelsStore";
import { closeAllPopoutWindows } from "../../session/popout/closeAllPopoutWindows";
import { useSpeakerCustomisationStore, useTranscriptCacheStore, useWaveformCacheStore } from "../../session/caches/persistedCaches";
import { useKestrumStore } from "../../live/kestrum/kestrumStore";
import { useNoteTakerStore } from "../../live/notetaker/noteTakerStore";
import { bumpDataEpoch } from "./dataEpoch";

const log = createLogger("ClearUserData");

const ALWAYS_KEPT = new Set(["cv-data-owner", "cv-data-owner-salt", "cv-wipe-recordings-pending", "cv-screen-recording-preferences", "cv-theme", "cv-zoom"]);

export function isKeptKey(key: string, preserveRecordings: boolean): boolean {
  if (ALWAYS_KEPT.has(key)) return true;
  return preserveRecordings && (key === "cv-upload-recovery" || key.startsWith("cv-bookmarks-"));
}

function sweepLocalStorage(preserveRecordings: boolean): void {
  const storage = globalThis.localStorage;
  if (!storage) return;
  const keys: string[] = [];
  for (let i = 0; i < storage.length; i++) {
    const k = storage.key(i);
    if (k !== null) keys.push(k);
  }
  for (const k of keys) if (k.startsWith("cv-") && !isKeptKey(k, preserveRecordings)) storage.removeItem(k);
}

function guarded(name: string, step: () => void): void {
  try {
    step();
  } catch (err) {
    log.warn(`Failed to clear ${name}`, err);
  }
}

/** Deletes the recording files; the marker keeps what must not survive until confirmed. */
export async function wipeNativeRecordings(requestedAt: number): Promise<void> {
  let listed: string[] | null = null;
  try {
    listed = (await listRecordingFiles()).map((f) => f.recordingId);
  } catch (err) {
    log.error("Could not list the recording files before wiping them", err);
  }
  writeWipeMarker({ requestedAt, attempts: 0, recordingIds: listed ?? [] });
  const { deferredRecordingIds } = await deleteAllRecordingFiles();
  if (deferredRecordingIds.length === 0 && listed !== null) {
    clearWipeMarker();
    return;
  }
  log.error("Native recording files survived the wipe; deferring to next launch", { deferredRecordingIds });
  writeWipeMarker({ requestedAt, attempts: 0, recordingIds: [...(listed ?? []), ...deferredRecordingIds] });
}

export interface ClearUserDataOptions {
  preserveRecordings?: boolean;
}

/** Runs its synchronous steps to the end; file deletions finish on their own. */
export function clearUserData(options: ClearUserDataOptions = {}): void {
  const preserveRecordings = options.preserveRecordings ?? false;
  bumpDataEpoch();

  guarded("localStorage (initial sweep)", () => sweepLocalStorage(preserveRecordings));

  let inProgress: string[] = [];
  try {
    const activity = useRecordingActivityStore.getState();
    if (activity.isActive && activity.localSessionId) inProgress = [activity.localSessionId];
  } catch {
    inProgress = [];
  }

  if (!preserveRecordings) {
    guarded("upload recovery", () => useUploadRecoveryStore.setState({ pendingSessions: [], strippedUploadRecoveryIds: new Set() }));
  }
  guarded("upload recovery flush", () => flushUploadRecoveryWrites());
  guarded("sessions", () => useSessionStore.getState().reset());
  guarded("folders", () => useFolderStore.getState().reset());
  guarded("instructor", () => useKestrumStore.getState().reset());
  guarded("note-taker status", () => useNoteTakerStore.getState().reset());
  guarded("navigation history", () => useNavigationHistoryStore.getState().reset());
  guarded("dashboard search", () => useDashboardSearchStore.getState().clear());
  guarded("popped-out panels", () => usePoppedPanelsStore.getState().reset());
  guarded("active recording", () => useRecordingActivityStore.getState().deactivate());
  guarded("upload progress", () => useUploadProgressStore.getState().reset());
  guarded("transcript cache", () => useTranscriptCacheStore.getState().clear());
  guarded("waveform cache", () => useWaveformCacheStore.getState().clear());
  guarded("speaker customisations", () => useSpeakerCustomisationStore.getState().clear());
  guarded("search history", () => {
    const history = useSearchHistoryStore.getState();
    for (const list of SEARCH_HISTORY_LISTS) history.clear(list);
  });
  guarded("onboarding", () => useOnboardingStore.getState().clear());
  guarded("UI preferences", () => useUiPreferencesStore.getState().reset());
  guarded("reading voice", () => useReadingVoiceStore.getState().reset());

  guarded("session prefetch cache", () => clearSessionPrefetch());

  if (!preserveRecordings) {
    if (isDesktop) {
      try {
        const marker = writeWipeMarker({ requestedAt: Date.now(), attempts: 0, recordingIds: inProgress });
        wipeNativeRecordings(marker.requestedAt).catch((err: unknown) => log.error("Failed to clear native recording files; deferring to next launch", err));
      } catch (err) {
        log.error("Failed to clear native recording files; deferring to next launch", err);
      }
    }
    clearLogFiles().catch((err: unknown) => log.error("Failed to clear the desktop log files", err));
    if (typeof indexedDB !== "undefined") {
      clearRecoveryDb().catch((err: unknown) => log.error("Failed to clear recovery blobs from IndexedDB", err));
    }
  }

  guarded("pop-out windows", () => {
    closeAllPopoutWindows().catch((err: unknown) => log.warn("Failed to close pop-out windows", err));
  });

  guarded("localStorage (final sweep)", () => sweepLocalStorage(preserveRecordings));
}
