// The orb's pure parts: the petal phases, colour decoding and the frame step.

const TWO_PI = Math.PI * 2;

/** Seven petal phases in [0, 2π) from a 32-bit seed; the same seed, the same phases. */
export function petalPhases(seed: number, count = 7): number[] {
  let s = seed >>> 0;
  const out: number[] = [];
  for (let i = 0; i < count; i++) {
    s = (s + 2654435769) >>> 0;
    let t = s ^ (s >>> 16);
    t = Math.imul(t, 569420461) >>> 0;
    t = (t ^ (t >>> 15)) >>> 0;
    t = Math.imul(t, 1935289751) >>> 0;
    t = (t ^ (t >>> 15)) >>> 0;
    out.push((t / 4294967296) * TWO_PI);
  }
  return out;
}

export function randomSeed(): number {
  const buf = new Uint32Array(1);
  if (typeof crypto !== "undefined" && typeof crypto.getRandomValues === "function") crypto.getRandomValues(buf);
  else buf[0] = Math.floor(Math.random() * 4294967296);
  return buf[0]!;
}

export type Rgb = [number, number, number];

const srgbChannelToLinear = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);

/** A "#rrggbb" (or "#rgb") colour as linear RGB; black for anything else. */
export function hexToLinear(hex: string): Rgb {
  let h = typeof hex === "string" ? hex.trim().replace(/^#/, "") : "";
  if (/^[0-9a-f]{3}$/i.test(h)) h = h.replace(/./g, (c) => c + c);
  if (!/^[0-9a-f]{6}$/i.test(h)) return [0, 0, 0];
  return [0, 2, 4].map((i) => srgbChannelToLinear(parseInt(h.slice(i, i + 2), 16) / 255)) as Rgb;
}

export const clamp01 = (v: unknown): number =>
  typeof v === "number" && Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0;

export type OrbAgentState = null | "listening" | "talking" | "thinking";
export type VolumeMode = "auto" | "manual";

export interface OrbState {
  time: number;
  animation: number;
  opacity: number;
  inputVolume: number;
  outputVolume: number;
  speed: number;
  color1: Rgb;
  color2: Rgb;
  target1: Rgb;
  target2: Rgb;
}

export function initialOrbState(colors: readonly [string, string]): OrbState {
  const c1 = hexToLinear(colors[0]);
  const c2 = hexToLinear(colors[1]);
  return {
    time: 0,
    animation: 0.1,
    opacity: 0,
    inputVolume: 0,
    outputVolume: 0,
    speed: 0.1,
    color1: [...c1],
    color2: [...c2],
    target1: c1,
    target2: c2,
  };
}

type Maybe<T> = T | null | undefined;

export interface OrbInputs {
  /** Colour entries read this frame (from the colours reference), when set. */
  colorOverride?: Maybe<readonly [Maybe<string>, Maybe<string>]>;
  reducedMotion: boolean;
  volumeMode: VolumeMode;
  agentState: OrbAgentState | string;
  manualInput?: Maybe<number>;
  manualOutput?: Maybe<number>;
  inputVolumeRef?: Maybe<number>;
  outputVolumeRef?: Maybe<number>;
  getInputVolume?: Maybe<() => number>;
  getOutputVolume?: Maybe<() => number>;
}

/** The first present source; 0 is present, absent and null fall through. */
function firstPresent(...sources: (Maybe<number> | Maybe<() => number>)[]): number {
  for (const s of sources) {
    if (s === undefined || s === null) continue;
    if (typeof s === "function") {
      try {
        return clamp01(s());
      } catch {
        return 0;
      }
    }
    return clamp01(s);
  }
  return 0;
}

export function autoTargets(agentState: OrbAgentState | string, time: number): [number, number] {
  const s = 2 * time;
  switch (agentState) {
    case null:
      return [0, 0.3];
    case "listening":
      return [clamp01(0.55 + 0.35 * Math.sin(3.2 * s)), 0.45];
    case "talking":
      return [clamp01(0.65 + 0.22 * Math.sin(4.8 * s)), clamp01(0.75 + 0.22 * Math.sin(3.6 * s))];
    default:
      return [
        clamp01(0.38 + 0.07 * Math.sin(0.7 * s) + 0.05 * Math.sin(2.1 * s) * Math.sin(0.37 * s + 1.2)),
        clamp01(0.48 + 0.12 * Math.sin(1.05 * s + 0.6)),
      ];
  }
}

export const speedTarget = (output: number) => 0.1 + 0.9 * (1 - (output - 1) ** 2);
export const flowDistortion = (output: number) => 0.08 + (0.25 - 0.08) * output;

/** One frame of the orb, Δ seconds after the previous; changes the state in place. */
export function orbFrameStep(state: OrbState, dt: number, inputs: OrbInputs): OrbState {
  const override = inputs.colorOverride;
  if (override) {
    if (override[0]) state.target1 = hexToLinear(override[0]);
    if (override[1]) state.target2 = hexToLinear(override[1]);
  }
  if (inputs.reducedMotion) {
    state.opacity = 1;
    state.color1 = [...state.target1];
    state.color2 = [...state.target2];
    return state;
  }
  const delta = Number.isFinite(dt) && dt > 0 ? dt : 0;
  state.time += 0.5 * delta;
  if (state.opacity < 1) state.opacity = Math.min(1, state.opacity + 2 * delta);
  let input: number;
  let output: number;
  if (inputs.volumeMode === "manual") {
    input = firstPresent(inputs.manualInput, inputs.inputVolumeRef, inputs.getInputVolume);
    output = firstPresent(inputs.manualOutput, inputs.outputVolumeRef, inputs.getOutputVolume);
  } else {
    [input, output] = autoTargets(inputs.agentState, state.time);
  }
  state.inputVolume += (input - state.inputVolume) * 0.2;
  state.outputVolume += (output - state.outputVolume) * 0.2;
  state.speed += (speedTarget(state.outputVolume) - state.speed) * 0.12;
  state.animation += delta * state.speed;
  for (let i = 0; i < 3; i++) {
    state.color1[i]! += (state.target1[i]! - state.color1[i]!) * 0.08;
    state.color2[i]! += (state.target2[i]! - state.color2[i]!) * 0.08;
  }
  return state;
}
