// The screen recording page's one drawing clock: the preview and both meters
// draw on its ticks, together, ten times a second at most.
import { createFrameClock } from "../../media/meters/frameClock";

export const SCREEN_DRAW_INTERVAL_MS = 100;
export const screenDrawingClock = createFrameClock(SCREEN_DRAW_INTERVAL_MS);
