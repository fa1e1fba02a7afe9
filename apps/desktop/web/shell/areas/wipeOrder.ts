// The sign-out wipe's steps, in the one order they run. Areas and the shell
// name their steps by these names; the wipe runs whichever are registered in
// this order, so the order never depends on which area loaded first.
export const WIPE_ORDER = [
  "localStorage (initial sweep)",
  "recording in progress",
  "upload recovery",
  "upload recovery flush",
  "sessions",
  "folders",
  "instructor",
  "note-taker status",
  "navigation history",
  "dashboard search",
  "popped-out panels",
  "active recording",
  "upload progress",
  "screen share choice",
  "transcript cache",
  "waveform cache",
  "speaker customisations",
  "search history",
  "onboarding",
  "UI preferences",
  "reading voice",
  "session prefetch cache",
  "native recording files",
  "desktop log files",
  "recovery database",
  "pop-out windows",
  "localStorage (final sweep)",
] as const;

export type WipeStepName = (typeof WIPE_ORDER)[number];

/** The steps the shell runs for its own stores; no area may claim them. */
export const SHELL_WIPE_STEP_NAMES: readonly WipeStepName[] = [
  "localStorage (initial sweep)",
  "navigation history",
  "dashboard search",
  "search history",
  "onboarding",
  "UI preferences",
  "reading voice",
  "localStorage (final sweep)",
];

export interface WipeContext {
  readonly preserveRecordings: boolean;
}

export interface WipeStep {
  /** The step's place in the fixed order. */
  name: WipeStepName;
  /** Skipped when the sign-out keeps this user's recordings for the next sign-in. */
  unlessPreserving?: boolean;
  /**
   * Runs synchronously; a throw is logged as "Failed to clear <name>" and the
   * wipe goes on. Work that finishes later catches and logs its own failure.
   */
  run(context: WipeContext): void;
}
