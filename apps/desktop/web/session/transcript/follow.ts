// Marks the spoken and the active word in inserted transcript markup. Each
// step finds the word by binary search and touches only the words between
// the previous and the new one.
import type { WordTiming } from "./buildTranscriptHtml";

/** The timing index whose word holds the time (start ≤ t < end), or -1. */
export function findWordAt(timings: readonly WordTiming[], timeMs: number): number {
  const i = lastStartedAt(timings, timeMs);
  return i >= 0 && timeMs < timings[i]!.endMs ? i : -1;
}

/** The last timing index whose start is at or before the time, or -1. */
export function lastStartedAt(timings: readonly WordTiming[], timeMs: number): number {
  let lo = 0;
  let hi = timings.length - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (timings[mid]!.startMs <= timeMs) {
      found = mid;
      lo = mid + 1;
    } else hi = mid - 1;
  }
  return found;
}

export interface FollowerOptions {
  /** Inserts a block that is still pending (the markup goes in in slices), so its words can be marked. */
  ensureBlock?: (block: number) => void;
}

export class TranscriptFollower {
  // By timing index; a word of a block not inserted yet has none until `adopt`.
  private readonly words: (HTMLElement | undefined)[];
  private readonly headers = new Map<number, HTMLElement | null>();
  private readonly blockFirst = new Map<number, number>();
  private marked = -1;
  private active: HTMLElement | null = null;

  constructor(
    private readonly root: HTMLElement,
    private readonly timings: readonly WordTiming[],
    private readonly options: FollowerOptions = {},
  ) {
    this.words = new Array<HTMLElement | undefined>(timings.length);
    timings.forEach((t, i) => {
      if (!this.blockFirst.has(t.blockIndex)) this.blockFirst.set(t.blockIndex, i);
    });
    this.adopt(root.querySelectorAll<HTMLElement>("p.transcript-block"));
  }

  /** Takes in block paragraphs inserted after the start and gives them the current marks. */
  adopt(blocks: Iterable<HTMLElement>): void {
    for (const p of blocks) {
      const block = Number(p.id);
      const first = this.blockFirst.get(block);
      if (first === undefined) continue;
      this.headers.delete(block);
      const spans = p.children;
      for (let j = 0; j < spans.length; j++) {
        const i = first + j;
        if (i >= this.timings.length || this.timings[i]!.blockIndex !== block) break;
        const el = spans[j] as HTMLElement;
        this.words[i] = el;
        if (i <= this.marked) el.setAttribute("data-spoken", "true");
        if (i === this.marked && el !== this.active) {
          this.active?.removeAttribute("data-active-word");
          el.setAttribute("data-active-word", "true");
          this.active = el;
        }
      }
      if (first <= this.marked) this.header(block)?.setAttribute("data-spoken", "true");
    }
  }

  private header(block: number): HTMLElement | null {
    if (!this.headers.has(block))
      this.headers.set(block, this.root.querySelector<HTMLElement>(`[id="${block}-header"]`));
    return this.headers.get(block) ?? null;
  }

  /** Marks for the time; answers the active word element, or null when no word holds the time. */
  follow(timeMs: number, fresh = false): HTMLElement | null {
    let found = findWordAt(this.timings, timeMs);
    // New markup in a pause between words: the word before the pause stays marked.
    if (found < 0 && fresh) found = lastStartedAt(this.timings, timeMs);
    if (found < 0 || found >= this.timings.length) return null;
    if (found > this.marked) {
      for (let i = this.marked + 1; i <= found; i++) {
        this.words[i]?.setAttribute("data-spoken", "true");
        const block = this.timings[i]!.blockIndex;
        if (i === this.marked + 1 || block !== this.timings[i - 1]!.blockIndex)
          this.header(block)?.setAttribute("data-spoken", "true");
      }
    } else if (found < this.marked) {
      const touched = new Set<number>();
      for (let i = found + 1; i <= this.marked; i++) {
        this.words[i]?.removeAttribute("data-spoken");
        touched.add(this.timings[i]!.blockIndex);
      }
      for (const block of touched) {
        if ((this.blockFirst.get(block) ?? 0) > found) this.header(block)?.removeAttribute("data-spoken");
      }
    }
    this.marked = found;
    // The active word's block goes in now when it is still pending (adopt marks it).
    if (!this.words[found]) this.options.ensureBlock?.(this.timings[found]!.blockIndex);
    const el = this.words[found] ?? null;
    if (el !== this.active) {
      this.active?.removeAttribute("data-active-word");
      el?.setAttribute("data-active-word", "true");
      this.active = el;
    }
    return el;
  }
}

interface Box {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

/**
 * The part of the scroll area a reader can see: a bar floating over its top
 * or bottom edge takes that part away. A bar across the middle leaves the
 * larger side.
 */
export function visibleBand(area: Box, covers: readonly Box[]): { top: number; bottom: number } {
  let top = area.top;
  let bottom = area.bottom;
  for (const c of covers) {
    if (c.right <= area.left || c.left >= area.right || c.bottom <= top || c.top >= bottom) continue;
    if (c.top - top >= bottom - c.bottom) bottom = Math.max(top, c.top);
    else top = Math.min(bottom, c.bottom);
  }
  return { top, bottom };
}

/** How far to scroll so the word sits in the middle of the visible band; 0 while it is in the band's middle 60 %. */
export function followScrollDelta(
  word: { top: number; bottom: number },
  band: { top: number; bottom: number },
): number {
  const height = band.bottom - band.top;
  if (height <= 0) return 0;
  if (word.top >= band.top + height * 0.2 && word.bottom <= band.bottom - height * 0.2) return 0;
  return (word.top + word.bottom) / 2 - (band.top + band.bottom) / 2;
}

/** A word span's word index from its id "<block>-<word>", else null (headers, names). */
export function wordIndexOfSpan(target: EventTarget | null): number | null {
  if (!(target instanceof Element)) return null;
  const span = target.closest("span[id]");
  if (!span) return null;
  const parts = span.id.split("-");
  if (parts.length !== 2 || !/^\d+$/.test(parts[1]!)) return null;
  return Number(parts[1]);
}
