// Cost of the orb's frame step beside an empty frame callback (the floor).
// The drawing itself needs a GL context; this measures the script side only.
import { bench, describe } from "vitest";
import { initialOrbState, orbFrameStep, type OrbInputs } from "../notes/orb/orbMath";

const state = initialOrbState(["#D2C0E1", "#9767B7"]);
const auto: OrbInputs = { reducedMotion: false, volumeMode: "auto", agentState: "thinking" };
let level = 0;
const manual: OrbInputs = {
  reducedMotion: false,
  volumeMode: "manual",
  agentState: "listening",
  manualInput: 0.4,
  getOutputVolume: () => (level = (level + 0.013) % 1),
};
let sink = 0;

describe("orb frame, per call", () => {
  bench("floor: empty frame callback", () => {
    sink += 1 / 60;
  });
  bench("frame step, automatic (thinking)", () => void orbFrameStep(state, 1 / 60, auto));
  bench("frame step, manual with an output source", () => void orbFrameStep(state, 1 / 60, manual));
});
