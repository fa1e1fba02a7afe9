// The screen recording page's one drawing clock: the preview, both meters and
// the recording dot draw on its ticks, together, five times a second at most
// (each drawn frame has the web view composite the window in software).
import { createFrameClock } from "../../media/meters/frameClock";

export const SCREEN_DRAW_INTERVAL_MS = 200;
export const screenDrawingClock = createFrameClock(SCREEN_DRAW_INTERVAL_MS);
