// The live area's steps of the sign-out wipe.
import type { WipeStep } from "@shell/areas/wipeOrder";
import { useKestrumStore } from "./kestrum/kestrumStore";
import { useNoteTakerStore } from "./notetaker/noteTakerStore";

export const LIVE_WIPE_STEPS: readonly WipeStep[] = [
  { name: "instructor", run: () => useKestrumStore.getState().reset() },
  { name: "note-taker status", run: () => useNoteTakerStore.getState().reset() },
];
