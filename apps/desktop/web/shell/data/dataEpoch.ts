// Advanced by every wipe: a store action that waited for the service drops
// its answer when the epoch it started in is gone.
let epoch = 0;

export const getDataEpoch = (): number => epoch;
export const isCurrentDataEpoch = (e: number): boolean => e === epoch;

/** Only `clearUserData` advances it. */
export function bumpDataEpoch(): void {
  epoch += 1;
}
