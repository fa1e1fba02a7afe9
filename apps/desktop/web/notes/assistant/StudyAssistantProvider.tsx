// The study assistant's conversation engine: one voice-agent session at a
// time, its messages, live status, voice and microphone choice.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { needsInputDeviceSwitch } from "../../media/devices/inputDevices";
import { useAudioInputDevices } from "../../media/devices/useAudioInputDevices";
import type { AgentVoice, AgentVoiceList } from "./agentsApi";
import {
  type AssistantMessage,
  type ConnectionStatus,
  StudyAssistantContext,
  type StudyAssistantContextValue,
} from "./context";
import { loadVoiceAgentClient, type VoiceAgentSession, type VoiceAgentStartOptions } from "./voiceAgentClient";

const log = createLogger("StudyAssistant");

export const DISCLAIMER_HIDDEN_KEY = "cv-ai-disclaimer-hidden";
export const POST_START_DELAY_MS = 500;
export const NO_INPUT_TIMEOUT_MS = 10_000;
export const SPEECH_END_DELAY_MS = 1_000;
export const THINKING_TIMEOUT_MS = 30_000;
export const MIN_THINKING_SPEECH_MS = 2_000;
export const METER_INTERVAL_MS = 50;
const INPUT_DETECTED_SCORE = 0.05;
const SPEAKING_SCORE = 0.9;
const PAUSE_SCORE = 0.1;

export interface StudyAssistantProviderProps {
  active: boolean;
  onGetToken(): Promise<{ token: string; agentId: string }>;
  onGetVoices(): Promise<AgentVoiceList>;
  onPreviewVoice(voiceId: string): Promise<string>;
  displayLanguageName?: string;
  preferredVoiceId?: string | null;
  children?: React.ReactNode;
}

function readDisclaimerHidden(): boolean {
  try {
    return localStorage.getItem(DISCLAIMER_HIDDEN_KEY) === "true";
  } catch (error) {
    log.warn("localStorage unavailable reading AI disclaimer preference", error);
    return false;
  }
}

/** The largest byte of a spectrum, 0 for none. */
function peak(data: ArrayLike<number> | null | undefined): number {
  if (!data || data.length === 0) return 0;
  let max = 0;
  for (let i = 0; i < data.length; i++) {
    const v = data[i]!;
    if (v > max) max = v;
  }
  return Number.isFinite(max) ? max : 0;
}

/** The non-empty lines of a notification's text; none for a missing or non-text value. */
export function splitLines(text: unknown): string[] {
  return typeof text === "string" ? text.split("\n").filter((line) => line !== "") : [];
}

type Timer = ReturnType<typeof setTimeout> | null;

export function StudyAssistantProvider({
  active,
  onGetToken,
  onGetVoices,
  onPreviewVoice,
  displayLanguageName = "",
  preferredVoiceId,
  children,
}: StudyAssistantProviderProps) {
  const { t } = useTranslation();
  const [messages, setMessages] = useState<AssistantMessage[]>([]);
  const [textInput, setTextInput] = useState("");
  const [connectionStatus, setStatusState] = useState<ConnectionStatus>("idle");
  const [error, setError] = useState<string | null>(null);
  const [agentIsThinking, setThinking] = useState(false);
  const [agentMode, setAgentMode] = useState("idle");
  const [userAudioEnabled, setUserAudioState] = useState(false);
  const [agentCanTalk, setAgentCanTalkState] = useState(true);
  const [userVolume, setUserVolume] = useState(0);
  const [voices, setVoices] = useState<AgentVoice[]>([]);
  const [selectedVoiceId, setSelectedVoiceId] = useState("");
  const [defaultVoiceId, setDefaultVoiceId] = useState("");
  const [voicesLoading, setVoicesLoading] = useState(false);
  const [voicePickerOpen, setVoicePickerOpen] = useState(false);
  const [micSettingsOpen, setMicSettingsOpen] = useState(false);
  const [showDisclaimer, setShowDisclaimer] = useState(() => !readDisclaimerHidden());

  const mic = useAudioInputDevices({ enabled: active && connectionStatus !== "connected" });

  // What the asynchronous steps and the session's notifications read.
  const statusRef = useRef<ConnectionStatus>("idle");
  const sessionRef = useRef<VoiceAgentSession | null>(null);
  // Every start and every end takes a new number; a notification or a late
  // answer of an older number changes nothing.
  const generationRef = useRef(0);
  const textOnlyRef = useRef(false);
  const userAudioRef = useRef(false);
  const agentCanTalkRef = useRef(true);
  const postStartTimer = useRef<Timer>(null);
  const noInputTimer = useRef<Timer>(null);
  const speechEndTimer = useRef<Timer>(null);
  const thinkingTimer = useRef<Timer>(null);
  const inputDetected = useRef(false);
  const speaking = useRef(false);
  const speechStart = useRef<number | null>(null);
  const speechLength = useRef(0);
  const meterFrame = useRef<number | null>(null);
  const lastMeterAt = useRef(-Infinity);
  const textInputRef = useRef("");
  const selectionRef = useRef({ voiceId: "", deviceId: "", reportedDefault: "" });
  selectionRef.current = {
    voiceId: selectedVoiceId,
    deviceId: mic.selectedDeviceId,
    reportedDefault: mic.reportedDefaultDeviceId,
  };
  const preferredRef = useRef(preferredVoiceId);
  preferredRef.current = preferredVoiceId;
  const getTokenRef = useRef(onGetToken);
  getTokenRef.current = onGetToken;
  const selectDeviceRef = useRef(mic.selectDevice);
  selectDeviceRef.current = mic.selectDevice;
  const tRef = useRef(t);
  tRef.current = t;

  const setStatus = useCallback((status: ConnectionStatus) => {
    statusRef.current = status;
    setStatusState(status);
  }, []);
  const setUserAudio = useCallback((on: boolean) => {
    userAudioRef.current = on;
    setUserAudioState(on);
  }, []);
  const setAgentCanTalk = useCallback((on: boolean) => {
    agentCanTalkRef.current = on;
    setAgentCanTalkState(on);
  }, []);
  const updateTextInput = useCallback((text: string) => {
    textInputRef.current = text;
    setTextInput(text);
  }, []);

  const clear = (timer: React.RefObject<Timer>) => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  const stopMetering = useCallback(() => {
    if (meterFrame.current !== null) cancelAnimationFrame(meterFrame.current);
    meterFrame.current = null;
    setUserVolume(0);
  }, []);

  const startMetering = useCallback(() => {
    if (meterFrame.current !== null) return;
    lastMeterAt.current = -Infinity;
    const tick = () => {
      const now = Date.now();
      if (now - lastMeterAt.current >= METER_INTERVAL_MS) {
        lastMeterAt.current = now;
        const session = sessionRef.current;
        if (session) {
          let m = 0;
          try {
            m = peak(session.getInputByteFrequencyData());
          } catch {
            m = 0;
          }
          setUserVolume(Math.max(0, Math.min(10, Math.floor((m / 255) * 10))));
        }
      }
      meterFrame.current = requestAnimationFrame(tick);
    };
    meterFrame.current = requestAnimationFrame(tick);
  }, []);

  const resetThinking = useCallback(() => {
    clear(noInputTimer);
    clear(speechEndTimer);
    clear(thinkingTimer);
    speaking.current = false;
    speechStart.current = null;
    setThinking(false);
  }, []);

  /** Ends the current session, if any; its later notifications are ignored. */
  const dropSession = useCallback(() => {
    generationRef.current += 1;
    clear(postStartTimer);
    const session = sessionRef.current;
    sessionRef.current = null;
    if (session) {
      session.endSession().catch((e: unknown) => log.warn("Failed to end session", e));
    }
  }, []);

  const endSession = useCallback(() => {
    dropSession();
    setStatus("disconnected");
    updateTextInput("");
    stopMetering();
    resetThinking();
    setUserAudio(false);
  }, [dropSession, resetThinking, setStatus, setUserAudio, stopMetering, updateTextInput]);

  const returnToIdle = useCallback(() => {
    endSession();
    setStatus("idle");
    setMessages([]);
    setError(null);
    setAgentMode("idle");
  }, [endSession, setStatus]);

  const onVad = useCallback((score: number) => {
    if (score > INPUT_DETECTED_SCORE && !inputDetected.current) {
      inputDetected.current = true;
      clear(noInputTimer);
    }
    if (!userAudioRef.current) return;
    if (score >= SPEAKING_SCORE) {
      clear(speechEndTimer);
      if (!speaking.current) speechStart.current = Date.now();
      speaking.current = true;
    } else if (score <= PAUSE_SCORE && speaking.current && speechEndTimer.current === null) {
      speechLength.current = speechStart.current === null ? 0 : Date.now() - speechStart.current;
      speechEndTimer.current = setTimeout(() => {
        speechEndTimer.current = null;
        speaking.current = false;
        speechStart.current = null;
        if (speechLength.current >= MIN_THINKING_SPEECH_MS) {
          setThinking(true);
          clear(thinkingTimer);
          thinkingTimer.current = setTimeout(() => {
            thinkingTimer.current = null;
            setThinking(false);
          }, THINKING_TIMEOUT_MS);
        }
      }, SPEECH_END_DELAY_MS);
    }
  }, []);

  const startSession = useCallback(
    async (textOnly: boolean) => {
      if (statusRef.current === "connecting") return;
      dropSession();
      stopMetering();
      resetThinking();
      const generation = generationRef.current;
      const current = () => generation === generationRef.current;
      textOnlyRef.current = textOnly;
      setMessages([]);
      setError(null);
      setStatus("connecting");
      setUserAudio(false);
      if (textOnly) setAgentCanTalk(false);

      let session: VoiceAgentSession;
      try {
        const { token } = await getTokenRef.current();
        if (!current()) return;
        if (typeof token !== "string" || token === "") throw new Error("No conversation token");
        const { voiceId, deviceId } = selectionRef.current;
        const options: VoiceAgentStartOptions = {
          conversationToken: token,
          connectionType: "webrtc",
          ...(deviceId ? { inputDeviceId: deviceId } : {}),
          overrides: { tts: voiceId ? { voiceId } : {} },
          onConnect: () => {
            if (!current()) return;
            log.info("Connected");
            setStatus("connected");
            if (!textOnly) {
              inputDetected.current = false;
              clear(noInputTimer);
              noInputTimer.current = setTimeout(() => {
                noInputTimer.current = null;
                if (!inputDetected.current && userAudioRef.current) {
                  log.warn("no microphone input detected since connecting");
                  setError(tRef.current("session.studyAssistantNoMicInput"));
                }
              }, NO_INPUT_TIMEOUT_MS);
            }
          },
          onMessage: ({ source, message }) => {
            if (!current()) return;
            const role: AssistantMessage["role"] = source === "user" ? "user" : "agent";
            const lines = splitLines(message);
            if (lines.length === 0) return;
            if (role === "user") {
              setThinking(true);
            } else {
              clear(thinkingTimer);
              setThinking(false);
            }
            setMessages((list) => [...list, ...lines.map((text) => ({ role, text }))]);
          },
          onModeChange: ({ mode }) => {
            if (!current() || typeof mode !== "string") return;
            setAgentMode(mode);
            if (mode === "speaking") {
              clear(thinkingTimer);
              setThinking(false);
            }
          },
          onVadScore: ({ vadScore }) => {
            if (!current() || typeof vadScore !== "number" || !Number.isFinite(vadScore)) return;
            onVad(vadScore);
          },
          onDisconnect: () => {
            if (!current()) return;
            log.info("Disconnected");
            // The session is over: nothing may turn the microphone on for it.
            generationRef.current += 1;
            clear(postStartTimer);
            sessionRef.current = null;
            setStatus("disconnected");
            stopMetering();
            resetThinking();
            setUserAudio(false);
          },
          onError: (message, context) => {
            if (!current()) return;
            log.error("Session error", { message, context });
            setStatus("disconnected");
            setError(tRef.current("session.studyAssistantConnectionLost"));
            stopMetering();
            resetThinking();
            setUserAudio(false);
            // A session that reported an error is ended, so its microphone goes too.
            dropSession();
          },
        };
        const client = await loadVoiceAgentClient();
        if (!current()) return;
        session = await client.startSession(options);
      } catch (e) {
        if (!current()) return;
        log.error("Failed to start session", e);
        generationRef.current += 1;
        setError(tRef.current("session.studyAssistantConnectFailed"));
        setStatus("disconnected");
        return;
      }
      if (!current()) {
        // Started after the assistant moved on: end it on arrival.
        session.endSession().catch((e: unknown) => log.warn("Failed to end late session", e));
        return;
      }
      sessionRef.current = session;
      postStartTimer.current = setTimeout(() => {
        postStartTimer.current = null;
        void (async () => {
          if (!current() || sessionRef.current !== session) return;
          if (textOnly) {
            session.setMicMuted(true);
          } else {
            session.setMicMuted(false);
            const { deviceId, reportedDefault } = selectionRef.current;
            if (needsInputDeviceSwitch(deviceId, reportedDefault) && typeof session.changeInputDevice === "function") {
              try {
                await session.changeInputDevice({ inputDeviceId: deviceId });
                log.info("Switched to preferred input device", deviceId);
              } catch (e) {
                log.warn("Failed to switch input device", e);
              }
              if (!current() || sessionRef.current !== session) return;
            }
            setUserAudio(true);
            startMetering();
          }
          session.setVolume({ volume: agentCanTalkRef.current ? 0.5 : 0 });
        })();
      }, POST_START_DELAY_MS);
    },
    [dropSession, onVad, resetThinking, setAgentCanTalk, setStatus, setUserAudio, startMetering, stopMetering],
  );

  const toggleAgentVoice = useCallback(() => {
    const next = !agentCanTalkRef.current;
    setAgentCanTalk(next);
    sessionRef.current?.setVolume({ volume: next ? 0.5 : 0 });
  }, [setAgentCanTalk]);

  const toggleUserAudio = useCallback(() => {
    const next = !userAudioRef.current;
    setUserAudio(next);
    sessionRef.current?.setMicMuted(!next);
    if (next) startMetering();
    else stopMetering();
  }, [setUserAudio, startMetering, stopMetering]);

  const sendMessage = useCallback(() => {
    const text = textInputRef.current.trim();
    if (text === "") return;
    sessionRef.current?.sendUserMessage(text);
    setMessages((list) => [...list, { role: "user", text }]);
    updateTextInput("");
    setThinking(true);
  }, [updateTextInput]);

  const sendUserActivity = useCallback(() => {
    sessionRef.current?.sendUserActivity();
  }, []);

  const dismissDisclaimer = useCallback(() => {
    setShowDisclaimer(false);
    try {
      localStorage.setItem(DISCLAIMER_HIDDEN_KEY, "true");
    } catch (e) {
      log.warn("localStorage unavailable saving AI disclaimer dismissal", e);
    }
  }, []);

  const changeInputDevice = useCallback((deviceId: string) => {
    selectDeviceRef.current(deviceId);
    const session = sessionRef.current;
    if (session && typeof session.changeInputDevice === "function") {
      session
        .changeInputDevice({ inputDeviceId: deviceId })
        .catch((e: unknown) => log.warn("Failed to switch input device mid-conversation", e));
    }
  }, []);

  const getOrbOutputVolume = useCallback(() => {
    const session = sessionRef.current;
    if (!session) return 0;
    try {
      return Math.min(1, peak(session.getOutputByteFrequencyData()) / 255);
    } catch {
      return 0;
    }
  }, []);

  // Voices: loaded at each activation; a load overtaken by deactivation changes nothing.
  useEffect(() => {
    if (!active) return;
    let stale = false;
    setVoicesLoading(true);
    onGetVoices()
      .then((list) => {
        if (stale) return;
        if (!list || !Array.isArray(list.voices)) throw new Error("The voice list has no voices array");
        const preferred = preferredRef.current;
        setVoices(list.voices);
        setSelectedVoiceId(
          preferred && list.voices.some((v) => v.voiceId === preferred) ? preferred : list.defaultVoiceId,
        );
        setDefaultVoiceId(list.defaultVoiceId);
      })
      .catch((e: unknown) => {
        if (!stale) log.warn("Failed to load voices", e);
      })
      .finally(() => {
        if (!stale) setVoicesLoading(false);
      });
    return () => {
      stale = true;
    };
  }, [active, onGetVoices]);

  // Microphones: the list's own message comes and goes with the list.
  useEffect(() => {
    if (!active || mic.status === "loading") return;
    const text = t("session.studyAssistantMicUnavailable");
    if (mic.status === "unavailable" || mic.devices.length === 0) setError(text);
    else setError((current) => (current === text ? null : current));
  }, [active, mic.status, mic.devices, t]);

  // Deactivation returns to idle.
  const wasActive = useRef(active);
  useEffect(() => {
    if (wasActive.current && !active) returnToIdle();
    wasActive.current = active;
  }, [active, returnToIdle]);

  // Removal ends everything.
  useEffect(
    () => () => {
      dropSession();
      if (meterFrame.current !== null) cancelAnimationFrame(meterFrame.current);
      meterFrame.current = null;
      clear(noInputTimer);
      clear(speechEndTimer);
      clear(thinkingTimer);
    },
    [dropSession],
  );

  const value = useMemo<StudyAssistantContextValue>(
    () => ({
      messages,
      textInput,
      setTextInput: updateTextInput,
      connectionStatus,
      error,
      agentIsThinking,
      agentMode,
      userAudioEnabled,
      agentCanTalk,
      userVolume,
      voices,
      selectedVoiceId,
      setSelectedVoiceId,
      defaultVoiceId,
      voicesLoading,
      voicePickerOpen,
      setVoicePickerOpen,
      inputDevices: mic.devices,
      selectedInputDeviceId: mic.selectedDeviceId,
      micSettingsOpen,
      setMicSettingsOpen,
      showDisclaimer,
      startSession,
      endSession,
      returnToIdle,
      toggleAgentVoice,
      toggleUserAudio,
      sendMessage,
      sendUserActivity,
      dismissDisclaimer,
      changeInputDevice,
      getOrbOutputVolume,
      onPreviewVoice,
      displayLanguageName,
    }),
    [
      messages,
      textInput,
      updateTextInput,
      connectionStatus,
      error,
      agentIsThinking,
      agentMode,
      userAudioEnabled,
      agentCanTalk,
      userVolume,
      voices,
      selectedVoiceId,
      defaultVoiceId,
      voicesLoading,
      voicePickerOpen,
      micSettingsOpen,
      showDisclaimer,
      mic.devices,
      mic.selectedDeviceId,
      startSession,
      endSession,
      returnToIdle,
      toggleAgentVoice,
      toggleUserAudio,
      sendMessage,
      sendUserActivity,
      dismissDisclaimer,
      changeInputDevice,
      getOrbOutputVolume,
      onPreviewVoice,
      displayLanguageName,
    ],
  );

  return <StudyAssistantContext.Provider value={value}>{children}</StudyAssistantContext.Provider>;
}
