// The playback's current time for the panels that follow it, read without
// re-rendering the viewer at each step.
import { createContext, useContext, useSyncExternalStore } from "react";

export interface CurrentTimeSource {
  subscribe(listener: () => void): () => void;
  getSnapshot(): number;
}

const NO_TIME: CurrentTimeSource = { subscribe: () => () => undefined, getSnapshot: () => 0 };

export const CurrentTimeContext = createContext<CurrentTimeSource>(NO_TIME);

export function useCurrentTimeMs(): number {
  const source = useContext(CurrentTimeContext);
  return useSyncExternalStore(source.subscribe, source.getSnapshot, source.getSnapshot);
}
