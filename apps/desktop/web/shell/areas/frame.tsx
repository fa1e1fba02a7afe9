// The signed-in frame's readers of what the areas contribute. The registered
// list is fixed before the first render, so calling every area's hook in turn
// keeps the hook order stable.
import { Suspense } from "react";
import { registeredAreas } from "./registry";
import type { FrameContributions, TourConditionValues } from "./contract";

type FlagName = keyof NonNullable<FrameContributions["flags"]>;

/** On when any area turns it on. */
export function useFrameFlag(name: FlagName): boolean {
  let on = false;
  for (const area of registeredAreas()) {
    const hook = area.frame?.flags?.[name];
    if (hook && hook()) on = true;
  }
  return on;
}

export function usePendingRecoveryCount(): number {
  let count = 0;
  for (const area of registeredAreas()) count += area.frame?.usePendingRecoveryCount?.() ?? 0;
  return count;
}

export function useAreaTourConditions(): Required<TourConditionValues> {
  const merged: Required<TourConditionValues> = { hasFolders: false, hasSharedFolders: false };
  for (const area of registeredAreas()) {
    const values = area.frame?.useTourConditions?.();
    if (values?.hasFolders) merged.hasFolders = true;
    if (values?.hasSharedFolders) merged.hasSharedFolders = true;
  }
  return merged;
}

function HookHost({ hook }: { hook: () => void }) {
  hook();
  return null;
}

/** The areas' hooks mounted once per sign-in. */
export function FrameEffects() {
  return (
    <>
      {registeredAreas().flatMap((a) =>
        (a.frame?.effects ?? []).map((hook, i) => <HookHost key={`${a.name}-${i}`} hook={hook} />),
      )}
    </>
  );
}

/** The recording pill and any other overlay an area shows over the pages. */
export function FramePills() {
  return (
    <>
      {registeredAreas().map((a) => {
        const Pill = a.frame?.pill;
        return Pill ? (
          <Suspense key={a.name} fallback={null}>
            <Pill />
          </Suspense>
        ) : null;
      })}
    </>
  );
}
