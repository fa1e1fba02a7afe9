// The session viewer's steps of the sign-out wipe.
import { createLogger } from "@shell/lib/logger";
import type { WipeStep } from "@shell/areas/wipeOrder";
import { usePoppedPanelsStore } from "./popout/poppedPanelsStore";
import { closeAllPopoutWindows } from "./popout/popoutWindow";
import { useSpeakerCustomisationStore, useTranscriptCacheStore, useWaveformCacheStore } from "./caches/persistedCaches";

const log = createLogger("ClearUserData");

export const SESSION_WIPE_STEPS: readonly WipeStep[] = [
  { name: "popped-out panels", run: () => usePoppedPanelsStore.getState().reset() },
  { name: "transcript cache", run: () => useTranscriptCacheStore.getState().clear() },
  { name: "waveform cache", run: () => useWaveformCacheStore.getState().clear() },
  { name: "speaker customisations", run: () => useSpeakerCustomisationStore.getState().clear() },
  {
    name: "pop-out windows",
    run: () => {
      closeAllPopoutWindows().catch((err: unknown) => log.warn("Failed to close pop-out windows", err));
    },
  },
];
