// Realtime speech-to-text as caption state for one screen: connecting and
// active flags, the partial line and the committed blocks.
import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { toast } from "sonner";
import { i18n } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { RealtimeScribeClient, type ScribeEvent } from "./RealtimeScribe";
import type { CaptionBlock } from "./captionVocabulary";

const log = createLogger("useLiveCaptioning");

export interface LiveCaptioningOptions {
  recordingState: string;
  deviceId?: string;
  getToken?: () => Promise<string>;
  onBlock?: (block: CaptionBlock) => void;
  languageCode?: string;
  getElapsedSeconds?: () => number;
  /** Made per start; tests hand in a client over fakes. */
  createClient?: (
    config: ConstructorParameters<typeof RealtimeScribeClient>[0],
    onEvent: (e: ScribeEvent) => void,
  ) => RealtimeScribeClient;
}

export interface LiveCaptioning {
  liveCaptionActive: boolean;
  liveCaptionConnecting: boolean;
  captionBlocks: CaptionBlock[];
  captionPartial: string;
  captionScrollRef: RefObject<HTMLDivElement | null>;
  toggleLiveCaption: () => Promise<boolean>;
  startLiveCaption: () => Promise<boolean>;
  stopLiveCaption: () => void;
  insertCaptionerTag: (label: string) => void;
}

export function useLiveCaptioning(
  recordingState: string,
  deviceId?: string,
  getToken?: () => Promise<string>,
  onBlock?: (block: CaptionBlock) => void,
  languageCode?: string,
  getElapsedSeconds?: () => number,
  createClient?: LiveCaptioningOptions["createClient"],
  /** The toast for a lost connection, in the words of what the owner's screen offers next. */
  connectionLostKey: string = "toast.liveCaptioningConnectionLost",
): LiveCaptioning {
  const [liveCaptionActive, setActive] = useState(false);
  const [liveCaptionConnecting, setConnecting] = useState(false);
  const [captionBlocks, setBlocks] = useState<CaptionBlock[]>([]);
  const [captionPartial, setPartial] = useState("");
  const captionScrollRef = useRef<HTMLDivElement | null>(null);

  // The latest owner inputs, read when a start begins or a block is made.
  const inputs = useRef({
    deviceId,
    getToken,
    onBlock,
    languageCode,
    getElapsedSeconds,
    createClient,
    connectionLostKey,
  });
  inputs.current = { deviceId, getToken, onBlock, languageCode, getElapsedSeconds, createClient, connectionLostKey };

  // Every start and stop takes a new generation; a client of an older one
  // is stale and changes nothing.
  const generation = useRef(0);
  const client = useRef<RealtimeScribeClient | null>(null);
  const flags = useRef({ active: false, connecting: false });
  const mounted = useRef(true);

  const setFlags = useCallback((active: boolean, connecting: boolean) => {
    flags.current = { active, connecting };
    if (!mounted.current) return;
    setActive(active);
    setConnecting(connecting);
  }, []);

  const makeBlock = useCallback((text: string, isTag: boolean): CaptionBlock => {
    const clock = inputs.current.getElapsedSeconds;
    const block: CaptionBlock = { text };
    if (clock) block.elapsedSeconds = clock();
    if (isTag) block.isTag = true;
    return block;
  }, []);

  const appendBlock = useCallback((block: CaptionBlock, notify?: (b: CaptionBlock) => void) => {
    setBlocks((blocks) => [...blocks, block]);
    notify?.(block);
  }, []);

  const stopLiveCaption = useCallback(() => {
    generation.current++;
    client.current?.stop();
    client.current = null;
    setFlags(false, false);
    if (mounted.current) setPartial("");
  }, [setFlags]);

  const startLiveCaption = useCallback(async (): Promise<boolean> => {
    if (flags.current.active || flags.current.connecting) return true;
    const {
      getToken: fetchToken,
      deviceId: device,
      languageCode: language,
      onBlock: notify,
      createClient: make,
    } = inputs.current;
    if (!fetchToken) return false;
    const gen = ++generation.current;
    const isCurrent = () => gen === generation.current;
    setFlags(false, true);
    try {
      const token = await fetchToken();
      if (!isCurrent()) return false;
      if (typeof token !== "string" || token === "") throw new Error("No live-captioning token");
      const config = {
        token,
        commitStrategy: "vad",
        vadSilenceThresholdSeconds: 1.5,
        ...(language ? { languageCode: language } : {}),
      };
      const onEvent = (event: ScribeEvent) => {
        if (!isCurrent()) return;
        switch (event.type) {
          case "session_started":
            setFlags(true, false);
            break;
          case "partial":
            setPartial(event.text);
            break;
          case "committed":
            appendBlock(makeBlock(event.text, false), notify);
            setPartial("");
            break;
          case "error":
            // A dropped socket is told in the user's words; its code stays in the log.
            if (event.cause === "connection") {
              log.warn("Live captioning lost its connection", event.message);
              toast.error(i18n.t(inputs.current.connectionLostKey));
            } else {
              toast.error(i18n.t("toast.liveCaptioningError", { message: event.message }));
            }
            generation.current++;
            client.current?.stop();
            client.current = null;
            setFlags(false, false);
            break;
        }
      };
      const made = make ? make(config, onEvent) : new RealtimeScribeClient(config, onEvent);
      client.current = made;
      await made.start(device || undefined);
      if (!isCurrent()) {
        made.stop();
        return false;
      }
      return true;
    } catch (err) {
      if (!isCurrent()) return false;
      log.warn("Failed to start live captioning", err);
      toast.error(i18n.t("toast.liveCaptioningFailed"));
      generation.current++;
      client.current?.stop();
      client.current = null;
      setFlags(false, false);
      return false;
    }
  }, [appendBlock, makeBlock, setFlags]);

  const toggleLiveCaption = useCallback(async (): Promise<boolean> => {
    if (flags.current.active || flags.current.connecting) {
      stopLiveCaption();
      return true;
    }
    return startLiveCaption();
  }, [startLiveCaption, stopLiveCaption]);

  const insertCaptionerTag = useCallback(
    (label: string) => {
      if (!flags.current.active) return;
      appendBlock(makeBlock(label, true), inputs.current.onBlock);
    },
    [appendBlock, makeBlock],
  );

  useEffect(() => {
    if (liveCaptionActive && recordingState !== "recording") stopLiveCaption();
  }, [recordingState, liveCaptionActive, stopLiveCaption]);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      // eslint-disable-next-line react-hooks/exhaustive-deps -- bumps the live counter, so late events of a stopped client are dropped
      generation.current++;
      client.current?.stop();
      client.current = null;
    };
  }, []);

  useEffect(() => {
    const el = captionScrollRef.current;
    if (el && typeof el.scrollTo === "function") el.scrollTo({ top: el.scrollHeight, behavior: "smooth" });
  }, [captionBlocks, captionPartial]);

  return {
    liveCaptionActive,
    liveCaptionConnecting,
    captionBlocks,
    captionPartial,
    captionScrollRef,
    toggleLiveCaption,
    startLiveCaption,
    stopLiveCaption,
    insertCaptionerTag,
  };
}
