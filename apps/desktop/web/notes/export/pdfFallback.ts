// The PDF writer draws each run in one face and silently leaves out what that
// face lacks. Text is therefore cut into runs by face: Roboto where it has the
// character, else the symbols face, else the CJK face.

/** Which code points a TrueType/OpenType font maps to a glyph (cmap formats 4 and 12). */
export function cmapCoverage(bytes: Uint8Array): (codePoint: number) => boolean {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tag = (at: number) => String.fromCharCode(bytes[at]!, bytes[at + 1]!, bytes[at + 2]!, bytes[at + 3]!);
  let base = 0;
  if (tag(0) === "ttcf") base = view.getUint32(12);
  const tables = view.getUint16(base + 4);
  let cmap = -1;
  for (let i = 0; i < tables; i++) {
    const rec = base + 12 + 16 * i;
    if (tag(rec) === "cmap") cmap = view.getUint32(rec + 8);
  }
  if (cmap < 0) return () => false;
  const subtables = view.getUint16(cmap + 2);
  let best = -1;
  let bestRank = 0;
  for (let i = 0; i < subtables; i++) {
    const rec = cmap + 4 + 8 * i;
    const platform = view.getUint16(rec);
    const encoding = view.getUint16(rec + 2);
    const offset = cmap + view.getUint32(rec + 4);
    const format = view.getUint16(offset);
    const rank =
      format === 12 && (platform === 3 || platform === 0)
        ? 3
        : format === 4 && ((platform === 3 && encoding === 1) || platform === 0)
          ? 2
          : 0;
    if (rank > bestRank) {
      best = offset;
      bestRank = rank;
    }
  }
  if (best < 0) return () => false;
  const ranges: [number, number][] = [];
  if (bestRank === 3) {
    const groups = view.getUint32(best + 12);
    for (let i = 0; i < groups; i++) {
      const g = best + 16 + 12 * i;
      ranges.push([view.getUint32(g), view.getUint32(g + 4)]);
    }
  } else {
    const segs = view.getUint16(best + 6) / 2;
    const ends = best + 14;
    const starts = ends + 2 * segs + 2;
    const deltas = starts + 2 * segs;
    const rangeOffsets = deltas + 2 * segs;
    for (let s = 0; s < segs; s++) {
      const start = view.getUint16(starts + 2 * s);
      const end = view.getUint16(ends + 2 * s);
      const delta = view.getUint16(deltas + 2 * s);
      const ro = view.getUint16(rangeOffsets + 2 * s);
      if (start === 0xffff) continue;
      if (ro === 0) {
        // Only the code point mapping to glyph 0 (missing) is absent.
        for (let c = start; c <= end; c++) if (((c + delta) & 0xffff) !== 0) ranges.push([c, c]);
        continue;
      }
      for (let c = start; c <= end; c++) {
        const at = rangeOffsets + 2 * s + ro + 2 * (c - start);
        if (at + 1 < bytes.length && view.getUint16(at) !== 0) ranges.push([c, c]);
      }
    }
  }
  const covered = new Set<number>();
  const wide: [number, number][] = [];
  for (const [a, b] of ranges) {
    if (b - a > 4096) wide.push([a, b]);
    else for (let c = a; c <= b; c++) covered.add(c);
  }
  return (cp) => covered.has(cp) || wide.some(([a, b]) => cp >= a && cp <= b);
}

export type Face = "base" | "symbols" | "cjk";
export const FALLBACK_FAMILIES = { symbols: "CvFallbackSymbols", cjk: "CvFallbackCjk" } as const;

export interface Coverage {
  base(codePoint: number): boolean;
  symbols(codePoint: number): boolean;
}

const blank = (cp: number) => cp <= 0x20 || cp === 0xa0 || (cp >= 0x2000 && cp <= 0x200f) || cp === 0xfeff;

/** Whether any character of the text is missing from the base face. */
export function needsFallback(text: string, base: (cp: number) => boolean): boolean {
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    if (!blank(cp) && !base(cp)) return true;
  }
  return false;
}

function faceOf(cp: number, coverage: Coverage): Face {
  if (blank(cp) || coverage.base(cp)) return "base";
  if (coverage.symbols(cp)) return "symbols";
  return "cjk";
}

/** The text cut into runs of one face each, in order. */
export function splitByFace(text: string, coverage: Coverage): { text: string; face: Face }[] {
  const out: { text: string; face: Face }[] = [];
  for (const ch of text) {
    const face = faceOf(ch.codePointAt(0)!, coverage);
    const last = out.at(-1);
    if (last && last.face === face) last.text += ch;
    else out.push({ text: ch, face });
  }
  return out;
}

type Content = unknown;

function runs(text: string, coverage: Coverage): Content {
  const parts = splitByFace(text, coverage);
  if (parts.length === 1 && parts[0]!.face === "base") return text;
  return parts.map((p) => (p.face === "base" ? p.text : { text: p.text, font: FALLBACK_FAMILIES[p.face] }));
}

/** Every text of a document definition with the characters its face lacks drawn in a fallback face. */
export function applyFallbackFaces(content: Content, coverage: Coverage): Content {
  if (Array.isArray(content))
    return content.map((c) => (typeof c === "string" ? wrap(c, coverage) : applyFallbackFaces(c, coverage)));
  if (content === null || typeof content !== "object") return content;
  const node = { ...(content as Record<string, unknown>) };
  for (const [key, value] of Object.entries(node)) {
    if (key === "text" && typeof value === "string") node.text = runs(value, coverage);
    else if (key === "text" && Array.isArray(value))
      node.text = value.flatMap((c) => (typeof c === "string" ? runs(c, coverage) : [applyFallbackFaces(c, coverage)]));
    else if (typeof value === "object" && value !== null && key !== "style" && key !== "margin")
      node[key] = applyFallbackFaces(value, coverage);
  }
  return node;
}

function wrap(text: string, coverage: Coverage): Content {
  const r = runs(text, coverage);
  return typeof r === "string" ? r : { text: r };
}
