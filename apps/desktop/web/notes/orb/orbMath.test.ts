import { describe, expect, it } from "vitest";
import {
  autoTargets,
  flowDistortion,
  hexToLinear,
  initialOrbState,
  orbFrameStep,
  type OrbInputs,
  petalPhases,
  speedTarget,
} from "./orbMath";

const COLORS: [string, string] = ["#D2C0E1", "#9767B7"];
const settle = (inputs: Partial<OrbInputs>, frames = 400, dt = 1 / 60) => {
  const state = initialOrbState(COLORS);
  for (let i = 0; i < frames; i++)
    orbFrameStep(state, dt, { reducedMotion: false, volumeMode: "auto", agentState: null, ...inputs });
  return state;
};

describe("petal phases", () => {
  it.each([0, 1, 12345, 2 ** 32 - 1, 2 ** 32 - 7])(
    "seed %d gives the same seven phases in [0, 2π) every time",
    (seed) => {
      const a = petalPhases(seed);
      expect(a).toHaveLength(7);
      expect(petalPhases(seed)).toEqual(a);
      for (const p of a) {
        expect(p).toBeGreaterThanOrEqual(0);
        expect(p).toBeLessThan(2 * Math.PI);
      }
    },
  );

  it("follows the 32-bit generator exactly, also for a seed near 2³²", () => {
    // By hand: s = (4294967295 + 2654435769) mod 2³² = 2654435768, then the mixing steps.
    const s = 2654435768;
    let t = (s ^ (s >>> 16)) >>> 0;
    t = Number((BigInt(t) * 569420461n) % 2n ** 32n);
    t = (t ^ (t >>> 15)) >>> 0;
    t = Number((BigInt(t) * 1935289751n) % 2n ** 32n);
    t = (t ^ (t >>> 15)) >>> 0;
    expect(petalPhases(2 ** 32 - 1)[0]).toBeCloseTo((t / 4294967296) * 2 * Math.PI, 12);
    expect(petalPhases(1)).not.toEqual(petalPhases(2));
  });
});

describe("colour decoding", () => {
  it.each([
    ["#D2C0E1", [0.6445, 0.5271, 0.7529]],
    ["#9767B7", [0.3095, 0.1356, 0.4735]],
    ["#000000", [0, 0, 0]],
    ["#ffffff", [1, 1, 1]],
  ])("%s is linear %j", (hex, linear) => {
    hexToLinear(hex).forEach((c, i) => expect(c).toBeCloseTo(linear[i]!, 4));
  });
});

describe("frame step", () => {
  it("settles with no agent state at input 0, output 0.3 and speed 0.559", () => {
    const s = settle({ agentState: null });
    expect(s.inputVolume).toBeCloseTo(0, 6);
    expect(s.outputVolume).toBeCloseTo(0.3, 6);
    expect(s.speed).toBeCloseTo(0.559, 3);
  });

  it("talking keeps the output near 0.75: speed target near 0.944, distortion 0.2075", () => {
    expect(speedTarget(0.75)).toBeCloseTo(0.94375, 5);
    expect(flowDistortion(0.75)).toBeCloseTo(0.2075, 6);
    const [, out] = autoTargets("talking", 0);
    expect(out).toBeCloseTo(0.75, 6);
    const s = settle({ agentState: "talking" });
    expect(s.outputVolume).toBeGreaterThan(0.5);
    expect(s.outputVolume).toBeLessThan(0.97);
  });

  it.each<[string, Partial<OrbInputs>, number]>([
    ["manualInput 0 does not fall through", { manualInput: 0, inputVolumeRef: 0.9, getInputVolume: () => 0.9 }, 0],
    ["null falls through to the reference", { manualInput: null, inputVolumeRef: 0.6, getInputVolume: () => 0.9 }, 0.6],
    ["absent sources fall through to the function", { getInputVolume: () => 0.4 }, 0.4],
    ["nothing at all is 0", {}, 0],
    ["above 1 is limited", { manualInput: 7 }, 1],
    ["below 0 is limited", { manualInput: -3 }, 0],
    ["NaN is 0", { manualInput: Number.NaN }, 0],
    ["Infinity is 0", { getInputVolume: () => Number.POSITIVE_INFINITY }, 0],
    [
      "a throwing source is 0",
      {
        getInputVolume: () => {
          throw new Error("gone");
        },
      },
      0,
    ],
  ])("manual input: %s", (_name, inputs, expected) => {
    const s = settle({ volumeMode: "manual", ...inputs });
    expect(s.inputVolume).toBeCloseTo(expected, 5);
  });

  it("manual output comes from getOutputVolume; a non-number answer gives 0", () => {
    expect(settle({ volumeMode: "manual", getOutputVolume: () => 0.8 }).outputVolume).toBeCloseTo(0.8, 5);
    expect(
      settle({ volumeMode: "manual", getOutputVolume: () => "loud" as unknown as number }).outputVolume,
    ).toBeCloseTo(0, 5);
  });

  it("smooths per frame, fades in over half a second and jumps by a long pause", () => {
    const s = initialOrbState(COLORS);
    orbFrameStep(s, 0.1, { reducedMotion: false, volumeMode: "manual", agentState: null, manualInput: 1 });
    expect(s.inputVolume).toBeCloseTo(0.2, 6);
    expect(s.opacity).toBeCloseTo(0.2, 6);
    expect(s.time).toBeCloseTo(0.05, 6);
    orbFrameStep(s, 0.4, { reducedMotion: false, volumeMode: "manual", agentState: null, manualInput: 1 });
    expect(s.opacity).toBe(1);
    const before = s.time;
    orbFrameStep(s, 60, { reducedMotion: false, volumeMode: "auto", agentState: null });
    expect(s.time - before).toBeCloseTo(30, 6);
  });

  it("reduced motion shows full opacity and the target colours at once and freezes everything else", () => {
    const s = initialOrbState(COLORS);
    const frozen = { time: s.time, animation: s.animation, inputVolume: s.inputVolume, speed: s.speed };
    orbFrameStep(s, 1, {
      reducedMotion: true,
      volumeMode: "manual",
      agentState: null,
      manualInput: 1,
      colorOverride: ["#ffffff", null],
    });
    expect(s.opacity).toBe(1);
    expect(s.color1).toEqual([1, 1, 1]);
    expect(s.color2).toEqual(hexToLinear("#9767B7"));
    expect({ time: s.time, animation: s.animation, inputVolume: s.inputVolume, speed: s.speed }).toEqual(frozen);
  });

  it("colours follow a new target at 8 % a frame", () => {
    const s = initialOrbState(["#000000", "#000000"]);
    orbFrameStep(s, 0.016, {
      reducedMotion: false,
      volumeMode: "auto",
      agentState: null,
      colorOverride: ["#ffffff", "#ffffff"],
    });
    expect(s.color1[0]).toBeCloseTo(0.08, 6);
    expect(s.color2[2]).toBeCloseTo(0.08, 6);
  });
});
