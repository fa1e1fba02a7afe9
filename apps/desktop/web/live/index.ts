// The live area's entry: what other areas may use (the declaration for the shell is in area.ts).
import { createElement, lazy, Suspense } from "react";
export { liveArea } from "./area";
// Live captions of a microphone, for the recording view.
export {
  captionerTags,
  getLiveCaptioningToken,
  useLiveCaptioning,
  type CaptionBlock,
  type LiveCaptioning,
} from "./captioning";
// The dashboard's Kestrum banner: the polling hook and the stop call are small; the
// banner and its ready-made host (hook, confirmation, toasts) load when first drawn.
export { useActiveKestrumSession, type ActiveKestrumSessionState } from "./kestrum/useActiveKestrumSession";
export { stopKestrumRecording, type ActiveKestrumSession } from "./kestrum/kestrumsApi";
export const ActiveKestrumBanner = lazy(() =>
  import("./kestrum/ActiveKestrumBanner").then((m) => ({ default: m.ActiveKestrumBanner })),
);
const LazyDashboardKestrumBanner = lazy(() =>
  import("./kestrum/DashboardKestrumBanner").then((m) => ({ default: m.DashboardKestrumBanner })),
);
/** The banner with its host, for instructors only; draws nothing while it loads. */
export const DashboardKestrumBanner = () =>
  createElement(Suspense, { fallback: null }, createElement(LazyDashboardKestrumBanner));
