// Reading any text aloud through text-to-speech, in a small player of its own:
// one audio at a time, a newer request silences the previous one.
import { createContext, useCallback, useEffect, useRef, useState } from "react";
import { Loader2Icon, PauseIcon, PlayIcon, Volume2Icon, XIcon } from "lucide-react";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";

export const READ_ALOUD_MAX_CHARS = 5000;

export interface ReadAloudState {
  active: boolean;
  loading: boolean;
  isPlaying: boolean;
  sourceLabel: string | null;
  voiceName: string | null;
}

const IDLE: ReadAloudState = { active: false, loading: false, isPlaying: false, sourceLabel: null, voiceName: null };

export interface ReadAloudPlayer extends ReadAloudState {
  request(getAudioAddress: () => Promise<string>, sourceLabel: string, voiceName?: string | null): Promise<boolean>;
  toggle(): void;
  stop(): void;
  /** Whether the request made with this address function failed (not superseded by a newer one or a stop). */
  failed(getAudioAddress: () => Promise<string>): boolean;
}

export function useReadAloudPlayer(createAudio: () => HTMLAudioElement = () => new Audio()): ReadAloudPlayer {
  const [state, setState] = useState<ReadAloudState>(IDLE);
  const counter = useRef(0);
  const audio = useRef<HTMLAudioElement | null>(null);
  const failures = useRef(new WeakSet<() => Promise<string>>());

  const stop = useCallback(() => {
    counter.current++;
    const el = audio.current;
    audio.current = null;
    if (el) {
      el.pause();
      el.removeAttribute("src");
      el.load?.();
    }
    setState(IDLE);
  }, []);

  useEffect(() => stop, [stop]);

  const request = useCallback(
    async (getAudioAddress: () => Promise<string>, sourceLabel: string, voiceName: string | null = null) => {
      stop();
      const mine = ++counter.current;
      const current = () => counter.current === mine;
      setState({ active: true, loading: true, isPlaying: false, sourceLabel, voiceName });
      try {
        const address = await getAudioAddress();
        if (!current()) return false;
        const el = createAudio();
        audio.current = el;
        el.addEventListener("play", () => current() && setState((s) => ({ ...s, isPlaying: true })));
        el.addEventListener("pause", () => current() && setState((s) => ({ ...s, isPlaying: false })));
        el.addEventListener("ended", () => current() && stop());
        el.addEventListener("error", () => current() && stop());
        el.src = address;
        setState((s) => ({ ...s, loading: false }));
        await el.play();
        return current();
      } catch {
        if (current()) {
          failures.current.add(getAudioAddress);
          stop();
        }
        return false;
      }
    },
    [createAudio, stop],
  );

  const toggle = useCallback(() => {
    const el = audio.current;
    if (!el) return;
    if (el.paused) void el.play().catch(() => undefined);
    else el.pause();
  }, []);

  const failed = useCallback((fn: () => Promise<string>) => failures.current.has(fn), []);
  return { ...state, request, toggle, stop, failed };
}

export function ReadAloudPlayerBar({ state }: { state: ReadAloudPlayer }) {
  const { t } = useTranslation();
  if (!state.active) return null;
  return (
    <div
      role="status"
      aria-live="polite"
      className="absolute bottom-6 left-1/2 z-30 flex max-w-[90%] -translate-x-1/2 items-center gap-2 rounded-full border border-primary/30 bg-card px-2 py-1 shadow-lg"
      data-read-aloud-bar=""
    >
      <Button
        type="button"
        variant="ghost"
        className="size-8 min-h-0 min-w-0 rounded-full p-0"
        disabled={state.loading}
        aria-label={state.isPlaying ? t("session.pause") : t("session.play")}
        onClick={state.toggle}
      >
        {state.loading ? (
          <Loader2Icon className="size-4 animate-spin" aria-hidden="true" />
        ) : state.isPlaying ? (
          <PauseIcon className="size-4" aria-hidden="true" />
        ) : (
          <PlayIcon className="size-4" aria-hidden="true" />
        )}
      </Button>
      <Volume2Icon className="size-4 shrink-0 text-muted-foreground" aria-hidden="true" />
      <span className="min-w-0 truncate text-sm">{state.sourceLabel}</span>
      {state.voiceName && <span className="rounded-full bg-primary/10 px-2 py-0.5 text-xs">{state.voiceName}</span>}
      <Button
        type="button"
        variant="ghost"
        className="size-8 min-h-0 min-w-0 rounded-full p-0"
        aria-label={t("common.close")}
        onClick={state.stop}
      >
        <XIcon className="size-4" aria-hidden="true" />
      </Button>
    </div>
  );
}

export interface ReadTextDeps {
  player: Pick<ReadAloudPlayer, "request" | "failed">;
  hasReadingVoice(): boolean;
  retryReadingVoice(): Promise<boolean>;
  readAloud(text: string): Promise<{ audioBase64: string }>;
  voiceName: string | null;
  translate(key: string, options?: Record<string, unknown>): string;
  error(message: string): void;
}

const BASE64 = /^[A-Za-z0-9+/]+={0,2}$/;

/** Reads a text aloud in the reading voice; every refusal is one error toast. */
export async function readTextAloud(text: string, sourceLabel: string, deps: ReadTextDeps): Promise<void> {
  const trimmed = text.trim();
  if (!trimmed) return deps.error(deps.translate("session.noNotesToRead"));
  if (trimmed.length > READ_ALOUD_MAX_CHARS)
    return deps.error(deps.translate("session.readAloudTooLong", { max: READ_ALOUD_MAX_CHARS }));
  if (!deps.hasReadingVoice() && !(await deps.retryReadingVoice()))
    return deps.error(deps.translate("session.readAloudNoVoice"));
  const getAudioAddress = async () => {
    const { audioBase64 } = await deps.readAloud(trimmed);
    // Text that is not Base64 would only fail later inside the player.
    if (audioBase64.length % 4 !== 0 || !BASE64.test(audioBase64)) throw new Error("The speech is not Base64");
    return `data:audio/mpeg;base64,${audioBase64}`;
  };
  const ok = await deps.player.request(getAudioAddress, sourceLabel, deps.voiceName);
  // A request replaced by a newer one or stopped is not a failure.
  if (!ok && deps.player.failed(getAudioAddress)) deps.error(deps.translate("aiTools.requestFailed"));
}

/** The viewer's read-aloud for its tiles (the notes tile reads its editor's text). */
export const ReadAloudContext = createContext<((text: string, sourceLabelKey: string) => void) | null>(null);

export const toastError = (message: string) => void toast.error(message);
