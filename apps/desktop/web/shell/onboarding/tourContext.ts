// What the signed-in frame's tour offers the parts drawn inside it.
import { createContext, useContext } from "react";

export interface TourContextValue {
  running: boolean;
  startModule(module: string): void;
  /** Closes the settings, goes to the dashboard and starts the main tour afresh. */
  replay(): void;
}

export const TourContext = createContext<TourContextValue>({
  running: false,
  startModule: () => {},
  replay: () => {},
});

export const useTourContext = () => useContext(TourContext);
