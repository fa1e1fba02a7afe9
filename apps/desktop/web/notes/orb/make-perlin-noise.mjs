#!/usr/bin/env node
// Writes perlin-noise.png: 256 × 256 tileable gradient noise in the red
// channel (green and blue the same, opaque), one feature about every 32 px.
// Run: node notes/orb/make-perlin-noise.mjs
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { PNG } from "pngjs";

export const SIZE = 256;
export const TARGET = { min: 49, max: 200, mean: 127.5, sd: 26.5 };

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** Tileable Perlin noise with `period` cells across the image. */
function perlin(period, random) {
  const grads = [];
  for (let i = 0; i < period * period; i++) {
    const a = random() * Math.PI * 2;
    grads.push([Math.cos(a), Math.sin(a)]);
  }
  const g = (x, y) => grads[((y + period) % period) * period + ((x + period) % period)];
  const fade = (t) => t * t * t * (t * (t * 6 - 15) + 10);
  return (px, py) => {
    const x = (px / SIZE) * period;
    const y = (py / SIZE) * period;
    const x0 = Math.floor(x);
    const y0 = Math.floor(y);
    const fx = x - x0;
    const fy = y - y0;
    const dot = (ix, iy) => {
      const [gx, gy] = g(ix, iy);
      return gx * (x - ix) + gy * (y - iy);
    };
    const u = fade(fx);
    const v = fade(fy);
    const a = dot(x0, y0) + (dot(x0 + 1, y0) - dot(x0, y0)) * u;
    const b = dot(x0, y0 + 1) + (dot(x0 + 1, y0 + 1) - dot(x0, y0 + 1)) * u;
    return a + (b - a) * v;
  };
}

export function noiseField(seed) {
  const random = mulberry32(seed);
  const coarse = perlin(8, random);
  const fine = perlin(16, random);
  const values = new Float64Array(SIZE * SIZE);
  for (let y = 0; y < SIZE; y++) for (let x = 0; x < SIZE; x++) values[y * SIZE + x] = coarse(x, y) + 0.35 * fine(x, y);
  let mean = 0;
  for (const v of values) mean += v;
  mean /= values.length;
  let sd = 0;
  for (const v of values) sd += (v - mean) ** 2;
  sd = Math.sqrt(sd / values.length);
  const bytes = new Uint8Array(values.length);
  let clipped = 0;
  let lo = 255;
  let hi = 0;
  for (let i = 0; i < values.length; i++) {
    const raw = Math.round(TARGET.mean + ((values[i] - mean) / sd) * TARGET.sd);
    if (raw < TARGET.min || raw > TARGET.max) clipped++;
    bytes[i] = Math.min(TARGET.max, Math.max(TARGET.min, raw));
    lo = Math.min(lo, bytes[i]);
    hi = Math.max(hi, bytes[i]);
  }
  return { bytes, clipped, lo, hi };
}

function main() {
  // The first seed whose field reaches both ends of the range with next to no clipping.
  for (let seed = 1; seed < 5000; seed++) {
    const { bytes, clipped, lo, hi } = noiseField(seed);
    if (lo !== TARGET.min || hi !== TARGET.max || clipped > 40) continue;
    const png = new PNG({ width: SIZE, height: SIZE, colorType: 6 });
    for (let i = 0; i < bytes.length; i++) {
      png.data[i * 4] = bytes[i];
      png.data[i * 4 + 1] = bytes[i];
      png.data[i * 4 + 2] = bytes[i];
      png.data[i * 4 + 3] = 255;
    }
    const out = join(dirname(fileURLToPath(import.meta.url)), "perlin-noise.png");
    writeFileSync(out, PNG.sync.write(png));
    console.log(`seed ${seed}, ${clipped} pixels at the range ends: ${out}`);
    return;
  }
  throw new Error("no seed met the range");
}

main();
