// The noise image the orb samples: its size, range, spread, smoothness and tiling.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { PNG } from "pngjs";
import { describe, expect, it } from "vitest";

const png = PNG.sync.read(readFileSync(resolve(__dirname, "perlin-noise.png")));
const N = 256;
const red = (x: number, y: number) => png.data[(((y + N) % N) * N + ((x + N) % N)) * 4]!;

function autocorrelation(lag: number): number {
  let mean = 0;
  for (let y = 0; y < N; y++) for (let x = 0; x < N; x++) mean += red(x, y);
  mean /= N * N;
  let num = 0;
  let den = 0;
  for (let y = 0; y < N; y++)
    for (let x = 0; x < N; x++) {
      const a = red(x, y) - mean;
      num += a * (red(x + lag, y) - mean);
      den += a * a;
    }
  return num / den;
}

describe("perlin-noise image", () => {
  it("is 256 × 256 and opaque, with the red channel's range, mean and spread", () => {
    expect([png.width, png.height]).toEqual([256, 256]);
    const values: number[] = [];
    for (let i = 0; i < N * N; i++) {
      expect(png.data[i * 4 + 3]).toBe(255);
      values.push(png.data[i * 4]!);
    }
    const mean = values.reduce((a, b) => a + b, 0) / values.length;
    const sd = Math.sqrt(values.reduce((a, b) => a + (b - mean) ** 2, 0) / values.length);
    expect(Math.min(...values)).toBe(49);
    expect(Math.max(...values)).toBe(200);
    expect(mean).toBeCloseTo(127.5, 0);
    expect(Math.abs(sd - 26.5)).toBeLessThan(0.75);
  });

  it("is smooth, decorrelates within about 12 px, turns over within about 32 px and tiles without a seam", () => {
    expect(autocorrelation(1)).toBeGreaterThan(0.95);
    const at12 = autocorrelation(12);
    expect(at12).toBeGreaterThan(0.3);
    expect(at12).toBeLessThan(0.65);
    expect(autocorrelation(32)).toBeLessThan(0);
    // Across the wrap the step is no larger than between any two inner neighbours.
    let inner = 0;
    let wrap = 0;
    for (let y = 0; y < N; y++) {
      for (let x = 0; x < N - 1; x++)
        inner = Math.max(inner, Math.abs(red(x + 1, y) - red(x, y)), Math.abs(red(y, x + 1) - red(y, x)));
      wrap = Math.max(wrap, Math.abs(red(0, y) - red(255, y)), Math.abs(red(y, 0) - red(y, 255)));
    }
    expect(wrap).toBeLessThanOrEqual(inner);
  });
});
