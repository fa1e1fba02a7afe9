// The pending source pick: the display request waits here until the picker
// dialog answers with a source, or with none when the user cancels.
import { create } from "zustand";
import { z } from "zod";

export const captureSourceSchema = z.object({
  id: z.string(),
  name: z.string(),
  // "portal": the one entry under Wayland, the desktop's own choice.
  sourceType: z.enum(["screen", "window", "portal"]),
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

/** The desktop's choice first, then screens, then windows, each kept in the order given. */
export function orderSources(sources: CaptureSource[]): CaptureSource[] {
  const of = (type: CaptureSource["sourceType"]) => sources.filter((s) => s.sourceType === type);
  return [...of("portal"), ...of("screen"), ...of("window")];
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
