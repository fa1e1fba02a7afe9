// Live captions of the microphone as the recording view uses them. The live
// area does not offer its captioning yet, so a start ends in its failure path.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { toast } from "sonner";
import { i18n } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { apiRequest, envelopeOf } from "@shell/api/client";
import { z } from "zod";
import type { RecordingState } from "../engine/useAudioRecording";

const log = createLogger("LiveCaptioning");

export interface CaptionBlock {
  text: string;
  elapsedSeconds?: number;
  isTag?: boolean;
}

export interface CaptionerTag {
  key: string;
  label: string;
  hotkey: string;
  group: "Speech" | "Sound";
}

export const captionerTags: readonly CaptionerTag[] = [
  { key: "inaudible", label: "[inaudible]", hotkey: "Alt+I", group: "Speech" },
  { key: "crosstalk", label: "[crosstalk]", hotkey: "Alt+C", group: "Speech" },
  { key: "foreign", label: "[foreign]", hotkey: "Alt+F", group: "Speech" },
  { key: "silence", label: "[silence]", hotkey: "Alt+S", group: "Sound" },
  { key: "laughter", label: "[laughter]", hotkey: "Alt+L", group: "Sound" },
  { key: "music", label: "[music]", hotkey: "Alt+M", group: "Sound" },
  { key: "applause", label: "[applause]", hotkey: "Alt+A", group: "Sound" },
  { key: "coughs", label: "[coughs]", hotkey: "Alt+O", group: "Sound" },
  { key: "sneeze", label: "[sneeze]", hotkey: "Alt+V", group: "Sound" },
  { key: "cries", label: "[cries]", hotkey: "Alt+R", group: "Sound" },
  { key: "typing", label: "[typing]", hotkey: "Alt+T", group: "Sound" },
  { key: "noise", label: "[noise interruption]", hotkey: "Alt+B", group: "Sound" },
];

export interface LiveCaptioning {
  liveCaptionActive: boolean;
  liveCaptionConnecting: boolean;
  showLiveCaption: boolean;
  captionBlocks: CaptionBlock[];
  captionPartial: string;
  captionScrollRef: RefObject<HTMLDivElement | null>;
  toggleLiveCaption(): void;
  insertCaptionerTag(text: string): void;
}

const tokenAnswer = envelopeOf(z.object({ token: z.string() }));

/** The realtime speech-to-text token. */
export async function getLiveCaptioningToken(): Promise<string> {
  return tokenAnswer.parse(await apiRequest("/self/tokens/live-captioning")).data.token;
}

/** Realtime speech-to-text is not connected in this build. */
async function connectRealtimeCaptions(): Promise<never> {
  throw new Error("Realtime captioning is not available");
}

export function useLiveCaptioning(
  recordingState: RecordingState,
  _deviceId: string,
  getToken: (() => Promise<string>) | undefined,
  onBlock?: (block: CaptionBlock) => void,
  _languageCode?: string,
  getElapsedSeconds?: () => number,
): LiveCaptioning {
  const [active, setActive] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const [blocks, setBlocks] = useState<CaptionBlock[]>([]);
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const attempt = useRef(0);

  const stop = useCallback(() => {
    attempt.current += 1;
    setActive(false);
    setConnecting(false);
  }, []);

  useEffect(() => {
    if (recordingState !== "recording") stop();
  }, [recordingState, stop]);
  useEffect(() => stop, [stop]);

  const toggleLiveCaption = useCallback(() => {
    if (active || connecting) {
      stop();
      return;
    }
    if (!getToken) return;
    const mine = ++attempt.current;
    setConnecting(true);
    void connectRealtimeCaptions().catch((error: unknown) => {
      if (mine !== attempt.current) return;
      log.warn("Failed to start live captioning", error);
      toast.error(i18n.t("toast.liveCaptioningFailed"));
      setConnecting(false);
    });
  }, [active, connecting, getToken, stop]);

  const insertCaptionerTag = useCallback(
    (text: string) => {
      if (!active) return;
      const block = { text, isTag: true, elapsedSeconds: getElapsedSeconds?.() };
      setBlocks((list) => [...list, block]);
      onBlock?.(block);
    },
    [active, getElapsedSeconds, onBlock],
  );

  return {
    liveCaptionActive: active,
    liveCaptionConnecting: connecting,
    showLiveCaption: active || connecting,
    captionBlocks: blocks,
    captionPartial: "",
    captionScrollRef: scrollRef,
    toggleLiveCaption,
    insertCaptionerTag,
  };
}
