// Inserts the built transcript markup in slices: the blocks around the
// current time go in first, so the first frame shows them without waiting
// for style and layout of every word; the others follow in later frames.
// A block not inserted yet holds its place as an empty paragraph, and can be
// inserted on demand (a seek, the active word) at any time. Once done, the
// container holds exactly the built markup.

/** One speaker block of the markup: its header (when written) and its paragraph. */
export interface TranscriptChunk {
  block: number;
  html: string;
}

const BLOCK_START = '<p id="';
const BLOCK_ID = /^<p id="(\d+)(-header)?"/;

/** The markup cut at its blocks; a header stays with the block after it. */
export function splitTranscriptBlocks(html: string): TranscriptChunk[] {
  const starts: { at: number; block: number; header: boolean }[] = [];
  for (let i = html.indexOf(BLOCK_START); i >= 0; i = html.indexOf(BLOCK_START, i + 1)) {
    const m = BLOCK_ID.exec(html.slice(i, i + 40));
    if (m) starts.push({ at: i, block: Number(m[1]), header: !!m[2] });
  }
  if (starts.length === 0) return html ? [{ block: 0, html }] : [];
  const chunks: TranscriptChunk[] = [];
  let from = 0;
  let block = starts[0]!.block;
  for (let k = 1; k <= starts.length; k++) {
    const s = starts[k];
    // A block right after its header stays in the header's chunk.
    if (s && starts[k - 1]!.header && !s.header) {
      block = s.block;
      continue;
    }
    const end = s ? s.at : html.length;
    chunks.push({ block, html: html.slice(from, end) });
    from = end;
    if (s) block = s.block;
  }
  return chunks;
}

export interface InsertOptions {
  /** The block to start from (the one at the current time); the start when absent or unknown. */
  anchorBlock?: number;
  /** Characters of markup in the first frame and in each later slice. */
  firstChars?: number;
  sliceChars?: number;
  /** Runs the next slice later; the default waits for the next frame to be painted. */
  schedule?: (run: () => void) => () => void;
  /** Called with the block paragraphs inserted after the first frame's. */
  onInserted?: (blocks: HTMLElement[]) => void;
  onDone?: () => void;
}

export interface TranscriptInsertion {
  /** Inserts the block now when it is still pending. */
  ensureBlock(block: number): void;
  /** Inserts every pending block now. */
  finish(): void;
  /** Stops the later slices (a new markup replaces this one). */
  cancel(): void;
  readonly done: boolean;
}

// About 600 words first (two or three screens of the panel), then about 800 a slice.
export const FIRST_CHARS = 24_000;
export const SLICE_CHARS = 32_000;
const PENDING = "data-transcript-pending";

const afterPaint = (run: () => void) => {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(run, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
  };
};

// The order of insertion: the anchor, then outwards, two blocks after for one before (reading goes on).
function orderFrom(anchor: number, count: number): number[] {
  const order: number[] = [];
  let after = anchor;
  let before = anchor - 1;
  while (after < count || before >= 0) {
    for (let i = 0; i < 2 && after < count; i++) order.push(after++);
    if (before >= 0) order.push(before--);
  }
  return order;
}

/** Replaces the container's content with the markup, the rest of it inserted in later slices. */
export function insertTranscript(
  container: HTMLElement,
  html: string,
  options: InsertOptions = {},
): TranscriptInsertion {
  const chunks = splitTranscriptBlocks(html);
  const firstChars = options.firstChars ?? FIRST_CHARS;
  const sliceChars = options.sliceChars ?? SLICE_CHARS;
  const schedule = options.schedule ?? afterPaint;
  const byBlock = new Map<number, number>();
  chunks.forEach((c, i) => byBlock.set(c.block, i));
  const anchor = byBlock.get(options.anchorBlock ?? -1) ?? 0;
  const order = orderFrom(anchor, chunks.length);

  const first = new Set<number>();
  let chars = 0;
  let next = 0;
  while (next < order.length && (first.size === 0 || chars < firstChars)) {
    const i = order[next++]!;
    first.add(i);
    chars += chunks[i]!.html.length;
  }
  // Pending blocks keep about the height an unrendered block takes.
  container.innerHTML = chunks
    .map((c, i) =>
      first.has(i)
        ? c.html
        : `<p ${PENDING}="${i}" aria-hidden="true" style="height: ${c.html.includes('-header"') ? 5.75 : 3}rem"></p>`,
    )
    .join("");
  const pending = new Map<number, HTMLElement>();
  for (const el of container.querySelectorAll<HTMLElement>(`[${PENDING}]`))
    pending.set(Number(el.getAttribute(PENDING)), el);

  let cancelled = false;
  let stop: (() => void) | null = null;
  const inserted = (els: HTMLElement[]) => {
    if (els.length > 0) options.onInserted?.(els);
  };
  const insertOne = (i: number, out: HTMLElement[]) => {
    const holder = pending.get(i);
    if (!holder) return 0;
    pending.delete(i);
    holder.insertAdjacentHTML("beforebegin", chunks[i]!.html);
    const block = holder.previousElementSibling;
    holder.remove();
    if (block instanceof HTMLElement) out.push(block);
    return chunks[i]!.html.length;
  };
  const finished = () => {
    stop?.();
    stop = null;
    options.onDone?.();
  };
  const slice = () => {
    stop = null;
    if (cancelled) return;
    const out: HTMLElement[] = [];
    let size = 0;
    while (next < order.length && size < sliceChars) size += insertOne(order[next++]!, out);
    inserted(out);
    if (pending.size === 0) finished();
    else stop = schedule(slice);
  };

  const insertion: TranscriptInsertion = {
    ensureBlock(block) {
      if (cancelled) return;
      const i = byBlock.get(block);
      if (i === undefined || !pending.has(i)) return;
      const out: HTMLElement[] = [];
      insertOne(i, out);
      inserted(out);
      if (pending.size === 0) finished();
    },
    finish() {
      if (cancelled || pending.size === 0) return;
      const out: HTMLElement[] = [];
      while (next < order.length) insertOne(order[next++]!, out);
      inserted(out);
      finished();
    },
    cancel() {
      cancelled = true;
      stop?.();
      stop = null;
    },
    get done() {
      return pending.size === 0;
    },
  };
  if (pending.size > 0) stop = schedule(slice);
  else queueMicrotask(() => !cancelled && options.onDone?.());
  return insertion;
}
