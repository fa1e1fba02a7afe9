// The live area's entry: what other areas may use (the declaration for the shell is in area.ts).
import { lazy } from "react";
export { liveArea } from "./area";
// The dashboard's Kestrum banner: the polling hook and the stop call are small; the
// banner and its ready-made host (hook, confirmation, toasts) load when first drawn.
export { useActiveKestrumSession, type ActiveKestrumSessionState } from "./kestrum/useActiveKestrumSession";
export { stopKestrumRecording, type ActiveKestrumSession } from "./kestrum/kestrumsApi";
export const ActiveKestrumBanner = lazy(() =>
  import("./kestrum/ActiveKestrumBanner").then((m) => ({ default: m.ActiveKestrumBanner })),
);
