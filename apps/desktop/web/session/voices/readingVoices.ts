// Reading voices of a session: which voice is selected and which is loaded,
// switching to a dub (polled until the service has made it) and back. Every
// switch raises one generation counter; answers of older generations are
// dropped, nothing is aborted on the network.
import { createLogger } from "@shell/lib/logger";
import {
  DEFAULT_VOICE_ID,
  type ReadingVoice,
  type TranscriptWord,
  type VoiceTrack,
} from "../../data/sessionDetail/sessionMedia";

const log = createLogger("ReadingVoice");

export const POLL_INTERVAL_MS = 5000;
/** Attempts 0 to 120: at most 121 polls, about ten minutes. */
export const MAX_POLL_ATTEMPT = 120;

export type ReadingVoiceStatus = "ready" | "processing" | "not-generated";

export interface VoiceCalls {
  listUploadVoices(uploadId: string): Promise<ReadingVoice[]>;
  getUploadVoice(uploadId: string, voiceId: string): Promise<VoiceTrack | null>;
  getVoicePresignedUrl(voiceAudioId: string): Promise<string>;
  getUploadPresignedUrl(uploadId: string): Promise<string>;
}

export interface VoiceView {
  voices: ReadingVoice[];
  selectedVoiceId: string;
  activeVoiceId: string;
  generating: boolean;
  /** The words shown, or null for the session load's own. */
  words: TranscriptWord[] | null;
  /** The media address, or null for the session load's own. */
  mediaUrl: string | null;
}

export const INITIAL_VOICE_VIEW: VoiceView = {
  voices: [],
  selectedVoiceId: DEFAULT_VOICE_ID,
  activeVoiceId: DEFAULT_VOICE_ID,
  generating: false,
  words: null,
  mediaUrl: null,
};

export const hasReadingVoice = (voices: readonly ReadingVoice[]): boolean =>
  voices.some((v) => v.voiceId !== DEFAULT_VOICE_ID);

/** The dub's times on the recording's words when both lists match, else the dub's words. */
export function alignDubWords(base: readonly TranscriptWord[], dub: readonly TranscriptWord[]): TranscriptWord[] {
  if (base.length === 0 || base.length !== dub.length) return [...dub];
  return base.map((w, i) => ({ ...w, start: dub[i]!.start, end: dub[i]!.end }));
}

export function readingVoiceStatus(view: VoiceView): ReadingVoiceStatus | null {
  const { selectedVoiceId: selected, activeVoiceId: active } = view;
  if (selected === DEFAULT_VOICE_ID) return null;
  if (active === selected) return view.generating ? "processing" : "ready";
  const status = view.voices.find((v) => v.voiceId === selected)?.status;
  return status === "ready" ? "ready" : status === "processing" ? "processing" : "not-generated";
}

/** The voice read-aloud speaks in: the selected one, the language's preference, else the first listed. */
export function readAloudVoiceId(view: VoiceView, preferred: string | null): string | null {
  if (view.selectedVoiceId !== DEFAULT_VOICE_ID) return view.selectedVoiceId;
  if (preferred && preferred !== DEFAULT_VOICE_ID && view.voices.some((v) => v.voiceId === preferred)) return preferred;
  return view.voices.find((v) => v.voiceId !== DEFAULT_VOICE_ID)?.voiceId ?? null;
}

export class ReadingVoiceController {
  private view: VoiceView = INITIAL_VOICE_VIEW;
  private generation = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private baseWords: TranscriptWord[] = [];
  private uploadId: string | null = null;
  private loadToken = 0;
  /** The voice whose audio is loaded; a failed switch shows it again. */
  private playing = DEFAULT_VOICE_ID;

  constructor(
    private readonly calls: VoiceCalls,
    private readonly onChange: (view: VoiceView) => void,
  ) {}

  get state(): VoiceView {
    return this.view;
  }

  private patch(next: Partial<VoiceView>) {
    this.view = { ...this.view, ...next };
    this.onChange(this.view);
  }

  private clearTimer() {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  /** Drops everything running: loads, switches and polls. */
  abandon(): void {
    this.loadToken++;
    this.generation++;
    this.clearTimer();
    if (this.view.generating) this.patch({ generating: false });
  }

  /** Loads the voices of the media upload with the preferred voice of the display language. */
  async load(uploadId: string | null, preferredVoiceId: string | null, pdf = false): Promise<void> {
    this.abandon();
    const token = this.loadToken;
    const abandoned = () => token !== this.loadToken;
    this.uploadId = pdf ? null : uploadId;
    this.baseWords = [];
    this.playing = DEFAULT_VOICE_ID;
    this.view = { ...INITIAL_VOICE_VIEW };
    this.onChange(this.view);
    if (!uploadId) return;
    let voices: ReadingVoice[];
    try {
      voices = await this.calls.listUploadVoices(uploadId);
    } catch (error) {
      if (!abandoned())
        log.warn(pdf ? "Failed to load reading voices for PDF session" : "Failed to load voices", error);
      return;
    }
    if (abandoned()) return;
    const preferred = preferredVoiceId ?? DEFAULT_VOICE_ID;
    const selected =
      preferred === DEFAULT_VOICE_ID || voices.some((v) => v.voiceId === preferred) ? preferred : DEFAULT_VOICE_ID;
    this.patch({ voices, selectedVoiceId: selected });
    if (pdf) return;

    if (selected !== DEFAULT_VOICE_ID && voices.find((v) => v.voiceId === selected)?.status === "ready") {
      const gen = ++this.generation;
      try {
        const [own, dub] = await Promise.all([
          this.calls.getUploadVoice(uploadId, DEFAULT_VOICE_ID),
          this.calls.getUploadVoice(uploadId, selected),
        ]);
        if (abandoned() || gen !== this.generation) return;
        if (own?.alignmentJson.length) this.baseWords = own.alignmentJson;
        if (dub) {
          this.patch({ activeVoiceId: selected });
          if (await this.apply(gen, selected, dub, DEFAULT_VOICE_ID)) return;
          if (abandoned() || gen !== this.generation) return;
        }
      } catch (error) {
        if (abandoned()) return;
        log.warn("Failed to load existing dub; using original", error);
      }
    }
    if (abandoned()) return;
    this.patch({ activeVoiceId: DEFAULT_VOICE_ID });
    const [own, address] = await Promise.allSettled([
      this.calls.getUploadVoice(uploadId, DEFAULT_VOICE_ID),
      this.calls.getUploadPresignedUrl(uploadId),
    ]);
    if (abandoned()) return;
    const next: Partial<VoiceView> = {};
    if (address.status === "fulfilled" && address.value && this.view.mediaUrl !== null) next.mediaUrl = address.value;
    if (own.status === "fulfilled" && own.value?.alignmentJson.length) {
      this.baseWords = own.value.alignmentJson;
      next.words = own.value.alignmentJson;
    }
    this.patch(next);
  }

  /** The PDF session's voices again; answers whether a reading voice exists. */
  async retryPdfVoices(documentUploadId: string | null): Promise<boolean> {
    if (!documentUploadId) return hasReadingVoice(this.view.voices);
    try {
      const voices = await this.calls.listUploadVoices(documentUploadId);
      this.patch({ voices });
      return hasReadingVoice(voices);
    } catch (error) {
      log.warn("Failed to load reading voices for PDF session", error);
      return false;
    }
  }

  /**
   * Words and address of a track together, so dub times never run over the
   * recording's audio. Answers whether it was applied; a failed address puts
   * the previous voice back.
   */
  private async apply(gen: number, voiceId: string, track: VoiceTrack, previous: string): Promise<boolean> {
    if (gen !== this.generation) return false;
    const words =
      voiceId === DEFAULT_VOICE_ID
        ? track.alignmentJson
        : track.alignmentJson.length
          ? alignDubWords(this.baseWords, track.alignmentJson)
          : null;
    let address: string;
    try {
      address = await this.calls.getVoicePresignedUrl(track.id);
    } catch (error) {
      if (gen !== this.generation) return false;
      log.warn("Failed to get voice audio URL", error);
      this.patch({ activeVoiceId: previous, generating: false });
      return false;
    }
    if (gen !== this.generation) return false;
    this.playing = voiceId;
    this.patch({
      activeVoiceId: voiceId,
      mediaUrl: address,
      ...(words ? { words } : {}),
      generating: false,
    });
    return true;
  }

  /** Switches to a reading voice: its track at once, else polled until the dub exists. */
  async switchTo(voiceId: string): Promise<void> {
    const upload = this.uploadId;
    if (!upload) return;
    const previous = this.playing;
    const gen = ++this.generation;
    this.clearTimer();
    this.patch({ generating: true, activeVoiceId: voiceId });
    try {
      const track = await this.calls.getUploadVoice(upload, voiceId);
      if (gen !== this.generation) return;
      if (track) await this.apply(gen, voiceId, track, previous);
      else this.poll(gen, upload, voiceId, 0, previous);
    } catch (error) {
      if (gen !== this.generation) return;
      log.warn("Failed to generate reading voice", error);
      this.patch({ generating: false, activeVoiceId: previous });
    }
  }

  private poll(gen: number, upload: string, voiceId: string, attempt: number, previous: string) {
    if (gen !== this.generation) return;
    if (attempt > MAX_POLL_ATTEMPT) {
      // Given up: the voice that is playing is shown again.
      this.patch({ generating: false, activeVoiceId: previous });
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = null;
      if (gen !== this.generation) return;
      void this.calls.getUploadVoice(upload, voiceId).then(
        (track) => {
          if (gen !== this.generation) return;
          if (track) void this.apply(gen, voiceId, track, previous);
          else this.poll(gen, upload, voiceId, attempt + 1, previous);
        },
        () => {
          if (gen === this.generation) this.poll(gen, upload, voiceId, attempt + 1, previous);
        },
      );
    }, POLL_INTERVAL_MS);
  }

  /** Back to the recording's own voice and audio. */
  async backToOwn(): Promise<void> {
    const upload = this.uploadId;
    if (!upload) return;
    const gen = ++this.generation;
    this.clearTimer();
    this.playing = DEFAULT_VOICE_ID;
    this.patch({ generating: false, activeVoiceId: DEFAULT_VOICE_ID });
    const [own, address] = await Promise.allSettled([
      this.calls.getUploadVoice(upload, DEFAULT_VOICE_ID),
      this.calls.getUploadPresignedUrl(upload),
    ]);
    if (gen !== this.generation) return;
    const next: Partial<VoiceView> = {};
    if (address.status === "fulfilled" && address.value) next.mediaUrl = address.value;
    if (own.status === "fulfilled" && own.value?.alignmentJson.length) {
      this.baseWords = own.value.alignmentJson;
      next.words = own.value.alignmentJson;
    }
    this.patch(next);
  }

  /** Listening in the selected voice: false when nothing needs switching. */
  requestReadingVoice(): boolean {
    const { selectedVoiceId: selected, activeVoiceId: active } = this.view;
    if (selected === DEFAULT_VOICE_ID || selected === active) return false;
    void this.switchTo(selected);
    return true;
  }

  useOriginalAudio(): boolean {
    this.patch({ selectedVoiceId: DEFAULT_VOICE_ID });
    if (this.view.activeVoiceId === DEFAULT_VOICE_ID && !this.view.generating) return false;
    void this.backToOwn();
    return true;
  }

  /** The voice dialog's choice. */
  confirm(voiceId: string): void {
    this.patch({ selectedVoiceId: voiceId });
    if (voiceId === DEFAULT_VOICE_ID) {
      if (this.view.activeVoiceId !== DEFAULT_VOICE_ID || this.view.generating) void this.backToOwn();
    } else if (voiceId !== this.view.activeVoiceId) void this.switchTo(voiceId);
  }
}
