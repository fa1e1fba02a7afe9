// The pending source pick: the display request waits here until the picker
// dialog answers with a source, or with none when the user cancels.
import { create } from "zustand";
import { z } from "zod";

export const captureSourceSchema = z.object({
  id: z.string(),
  name: z.string(),
  sourceType: z.enum(["screen", "window"]),
  thumbnail: z.string().nullable(),
  width: z.number(),
  height: z.number(),
  screenNumber: z.number().optional(),
  isPrimary: z.boolean().optional(),
});
export type CaptureSource = z.infer<typeof captureSourceSchema>;

interface PickerState {
  sources: CaptureSource[] | null;
  answer: ((source: CaptureSource | null) => void) | null;
  choose(source: CaptureSource | null): void;
}

export const useSourcePickerStore = create<PickerState>()((set, get) => ({
  sources: null,
  answer: null,
  choose(source) {
    const answer = get().answer;
    set({ sources: null, answer: null });
    answer?.(source);
  },
}));

/** Screens first, then windows, each kept in the order given. */
export function orderSources(sources: CaptureSource[]): CaptureSource[] {
  return [...sources.filter((s) => s.sourceType === "screen"), ...sources.filter((s) => s.sourceType === "window")];
}

export function requestCaptureSource(raw: unknown): Promise<CaptureSource | null> {
  const parsed = z.array(captureSourceSchema).safeParse(raw);
  if (!parsed.success) return Promise.reject(new DOMException("The source list is malformed", "AbortError"));
  // A request still open is answered with none first.
  useSourcePickerStore.getState().choose(null);
  return new Promise((resolve) => {
    useSourcePickerStore.setState({ sources: orderSources(parsed.data), answer: resolve });
  });
}
