// The native recorder's preview frames drawn at a bounded rate on the page's
// drawing clock: only the newest frame waiting is decoded, at most one every
// PREVIEW_INTERVAL_MS, into one reused image, and drawn at the next tick with
// the meters. A frame is settled (the recorder acknowledges it, and the
// native side sends the next) once it or a newer one is drawn, so frames the
// page would not show are dropped natively, not sent.
import type { FrameClock } from "../../../media/meters/frameClock";

export const PREVIEW_INTERVAL_MS = 500;
/** Settled frames a waiting one may carry; older ones settle at once (a window not drawn gets no ticks). */
const MAX_CARRIED = 3;

export interface DecodedFrame {
  readonly source: CanvasImageSource;
  readonly width: number;
  readonly height: number;
  /** Lets the decoded picture go once drawn. */
  release(): void;
}

export type FrameDecoder = (jpeg: ArrayBuffer) => Promise<DecodedFrame>;

export interface PreviewPainter {
  /** Settles when this frame or a newer one has been drawn, or was let go. */
  draw(canvas: HTMLCanvasElement, jpeg: ArrayBuffer): Promise<void>;
}

interface Waiting {
  canvas: HTMLCanvasElement;
  jpeg: ArrayBuffer;
  settles: (() => void)[];
}

export function createPreviewPainter(
  clock: FrameClock,
  decode: FrameDecoder,
  now: () => number = () => performance.now(),
  intervalMs = PREVIEW_INTERVAL_MS,
): PreviewPainter {
  let waiting: Waiting | null = null;
  let ready: { canvas: HTMLCanvasElement; frame: DecodedFrame; settles: (() => void)[] } | null = null;
  let decoding = false;
  let lastDecode = -Infinity;
  let unsubscribe: (() => void) | null = null;

  const settleAll = (settles: (() => void)[]) => settles.forEach((settle) => settle());

  const paint = (canvas: HTMLCanvasElement, frame: DecodedFrame) => {
    const g = canvas.getContext("2d");
    if (!g) return;
    // Setting the size, even to the same, reallocates the canvas.
    if (canvas.width !== frame.width || canvas.height !== frame.height) {
      canvas.width = frame.width;
      canvas.height = frame.height;
    }
    g.drawImage(frame.source, 0, 0);
  };

  const tick = () => {
    if (ready) {
      const { canvas, frame, settles } = ready;
      ready = null;
      try {
        paint(canvas, frame);
      } finally {
        frame.release();
        settleAll(settles);
      }
    }
    if (waiting && !decoding && now() - lastDecode >= intervalMs) {
      const next = waiting;
      waiting = null;
      decoding = true;
      lastDecode = now();
      decode(next.jpeg).then(
        (frame) => {
          decoding = false;
          ready = { canvas: next.canvas, frame, settles: next.settles };
        },
        () => {
          decoding = false;
          settleAll(next.settles);
        },
      );
    }
    if (!waiting && !ready && !decoding && unsubscribe) {
      unsubscribe();
      unsubscribe = null;
    }
  };

  return {
    draw(canvas, jpeg) {
      return new Promise<void>((resolve) => {
        const carried = waiting?.settles ?? [];
        if (carried.length >= MAX_CARRIED) settleAll(carried.splice(0, carried.length - MAX_CARRIED + 1));
        waiting = { canvas, jpeg, settles: [...carried, resolve] };
        unsubscribe ??= clock.subscribe(tick);
      });
    },
  };
}

/**
 * Decodes into one image element reused for every frame. (This web view
 * settles createImageBitmap only at its next rendering update, which a window
 * it does not repaint may not get.)
 */
export function imageElementDecoder(): FrameDecoder {
  let image: HTMLImageElement | null = null;
  return (jpeg) => {
    image ??= new Image();
    const img = image;
    const url = URL.createObjectURL(new Blob([jpeg], { type: "image/jpeg" }));
    const letGo = () => {
      img.onload = img.onerror = null;
      URL.revokeObjectURL(url);
      img.removeAttribute("src");
    };
    return new Promise<DecodedFrame>((resolve, reject) => {
      img.onload = () => resolve({ source: img, width: img.naturalWidth, height: img.naturalHeight, release: letGo });
      img.onerror = () => {
        letGo();
        reject(new Error("The preview frame could not be decoded"));
      };
      img.src = url;
    });
  };
}
