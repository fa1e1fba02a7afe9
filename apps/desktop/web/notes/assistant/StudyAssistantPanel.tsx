// The study assistant's view: start, connecting and conversation.
import { lazy, Suspense, useEffect, useId, useRef } from "react";
import {
  AudioLinesIcon,
  BotIcon,
  ChevronDownIcon,
  InfoIcon,
  KeyboardIcon,
  LoaderCircleIcon,
  MicIcon,
  PhoneOffIcon,
  SendIcon,
  SettingsIcon,
  UserIcon,
  Volume2Icon,
  VolumeXIcon,
  XIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { Label } from "@shell/ui/label";
import { Select, SelectTrigger, SelectValue } from "@shell/ui/select";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { ReadingVoiceDialog } from "../../media/voices/ReadingVoiceDialog";
import { MicrophoneSelectContent, RecordingSettingsDialog } from "../../media/devices/RecordingSettingsDialog";
import type { AgentOrbProps, OrbAgentState } from "../orb/AgentOrb";
import { type StudyAssistantContextValue, useStudyAssistantContext } from "./context";

// The 3D library loads with the first orb shown, not with the first page.
const LazyOrb = lazy(() => import("../orb/AgentOrb").then((m) => ({ default: m.AgentOrb })));
function AgentOrb(props: AgentOrbProps) {
  return (
    <Suspense fallback={<div className={props.className} data-orb="loading" />}>
      <LazyOrb {...props} />
    </Suspense>
  );
}

export const ASSISTANT_ORB_COLORS: [string, string] = ["#D2C0E1", "#9767B7"];
const focusRing = "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-1";

type Activity = "speaking" | "thinking" | "listening";

export function agentActivity(agentMode: string, agentIsThinking: boolean): Activity {
  if (agentMode === "speaking") return "speaking";
  return agentIsThinking ? "thinking" : "listening";
}

const ORB_STATE: Record<Activity, OrbAgentState> = {
  speaking: "talking",
  listening: "listening",
  thinking: "thinking",
};

function IconButton({ label, className, children, ...props }: { label: string } & React.ComponentProps<typeof Button>) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button aria-label={label} className={cn("rounded-full", focusRing, className)} {...props}>
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent>{label}</TooltipContent>
    </Tooltip>
  );
}

function Section({ children, className }: { children: React.ReactNode; className?: string }) {
  const { t } = useTranslation();
  return (
    <section
      aria-label={t("session.studyAssistantPanelLabel")}
      className={cn("flex h-full min-h-0 flex-col", className)}
    >
      {children}
    </section>
  );
}

function StartView({ ctx }: { ctx: StudyAssistantContextValue }) {
  const { t } = useTranslation();
  const selectedName = ctx.voices.find((v) => v.voiceId === ctx.selectedVoiceId)?.name ?? t("session.assistantVoice");
  return (
    <Section>
      <div className="flex min-h-0 flex-1 flex-col items-center justify-center gap-4 overflow-y-auto p-6 text-center">
        <AgentOrb
          className="relative size-24 shrink-0"
          colors={ASSISTANT_ORB_COLORS}
          agentState={null}
          volumeMode="auto"
        />
        <div className="flex flex-col gap-1">
          <p className="font-medium text-foreground">{t("session.studyAssistantGreeting")}</p>
          <p className="text-sm text-muted-foreground">{t("session.studyAssistantDescription")}</p>
        </div>
        {ctx.error ? <p className="text-sm text-destructive">{ctx.error}</p> : null}
        {ctx.voices.length > 0 ? (
          <div className="flex w-full max-w-80 flex-col gap-1 text-left">
            <span className="text-xs font-medium tracking-wide text-muted-foreground uppercase">
              {t("session.assistantVoice")}
            </span>
            <Button
              variant="outline"
              className={cn("w-full justify-between", focusRing)}
              aria-label={`${t("session.assistantVoice")}: ${selectedName}`}
              onClick={() => ctx.setVoicePickerOpen(true)}
            >
              <span className="truncate">{selectedName}</span>
              <ChevronDownIcon aria-hidden="true" />
            </Button>
          </div>
        ) : null}
        {ctx.inputDevices.length > 0 ? (
          <div className="flex w-full max-w-80 flex-col gap-1 text-left">
            <Label htmlFor="mic-select" className="text-xs font-medium tracking-wide text-muted-foreground uppercase">
              {t("session.microphone")}
            </Label>
            <Select value={ctx.selectedInputDeviceId || undefined} onValueChange={ctx.changeInputDevice}>
              <SelectTrigger id="mic-select" aria-label={t("session.microphone")} size="sm">
                <SelectValue placeholder={t("session.microphone")} />
              </SelectTrigger>
              <MicrophoneSelectContent devices={ctx.inputDevices} />
            </Select>
          </div>
        ) : null}
        {ctx.voicesLoading ? (
          <p role="status" className="flex items-center gap-2 text-sm text-muted-foreground">
            <LoaderCircleIcon className="size-4 animate-spin" aria-hidden="true" />
            {t("session.loadingVoices")}
          </p>
        ) : null}
        <div className="flex w-full max-w-80 flex-col items-stretch gap-2">
          <Button
            className="h-auto min-h-10 whitespace-normal"
            disabled={ctx.voicesLoading}
            onClick={() => void ctx.startSession(false)}
          >
            <MicIcon aria-hidden="true" />
            {t("session.startVoiceConversation")}
          </Button>
          <p className="text-xs text-muted-foreground">{t("session.cantTalkRightNow")}</p>
          <Button
            variant="outline"
            className="h-auto min-h-10 whitespace-normal"
            disabled={ctx.voicesLoading}
            onClick={() => void ctx.startSession(true)}
          >
            {t("session.startTextConversation")}
          </Button>
        </div>
      </div>
      <ReadingVoiceDialog
        open={ctx.voicePickerOpen}
        onClose={() => ctx.setVoicePickerOpen(false)}
        voices={ctx.voices}
        defaultVoiceId={ctx.defaultVoiceId}
        selectedVoiceId={ctx.selectedVoiceId}
        displayLanguageName={ctx.displayLanguageName}
        onConfirm={ctx.setSelectedVoiceId}
        onPreviewVoice={ctx.onPreviewVoice}
      />
    </Section>
  );
}

function ConnectingView() {
  const { t } = useTranslation();
  return (
    <Section className="items-center justify-center gap-3 p-6">
      <AgentOrb className="relative size-20" colors={ASSISTANT_ORB_COLORS} agentState="thinking" volumeMode="auto" />
      <p className="text-sm text-muted-foreground">{t("session.connectingToAssistant")}</p>
    </Section>
  );
}

function AgentVoiceToggle({ ctx }: { ctx: StudyAssistantContextValue }) {
  const { t } = useTranslation();
  return (
    <IconButton
      label={t(ctx.agentCanTalk ? "session.muteAgent" : "session.unmuteAgent")}
      variant="ghost"
      size="icon-sm"
      aria-pressed={!ctx.agentCanTalk}
      onClick={ctx.toggleAgentVoice}
    >
      {ctx.agentCanTalk ? <Volume2Icon aria-hidden="true" /> : <VolumeXIcon aria-hidden="true" />}
    </IconButton>
  );
}

function ConversationView({ ctx }: { ctx: StudyAssistantContextValue }) {
  const { t } = useTranslation();
  const listRef = useRef<HTMLDivElement>(null);
  const inputId = useId();
  const connected = ctx.connectionStatus === "connected";
  const activity = agentActivity(ctx.agentMode, ctx.agentIsThinking);

  useEffect(() => {
    const list = listRef.current;
    if (!list) return;
    if (typeof list.scrollTo === "function") list.scrollTo({ top: list.scrollHeight, behavior: "smooth" });
    else list.scrollTop = list.scrollHeight;
  }, [ctx.messages, ctx.agentIsThinking]);

  const settingsButton = (
    <IconButton
      label={t("session.microphone")}
      variant="ghost"
      size="icon-sm"
      onClick={() => ctx.setMicSettingsOpen(true)}
    >
      <SettingsIcon aria-hidden="true" />
    </IconButton>
  );
  const hasText = ctx.textInput.trim() !== "";

  return (
    <Section>
      {ctx.showDisclaimer ? (
        <div className="m-3 mb-0 flex items-start gap-2 rounded-lg border border-border bg-muted/50 p-3 text-xs text-muted-foreground">
          <InfoIcon className="mt-0.5 size-4 shrink-0" aria-hidden="true" />
          <p className="flex-1">{t("session.aiDisclaimer")}</p>
          <IconButton
            label={t("common.close")}
            variant="ghost"
            size="icon-xs"
            className="size-6"
            onClick={ctx.dismissDisclaimer}
          >
            <XIcon aria-hidden="true" />
          </IconButton>
        </div>
      ) : null}
      <div
        ref={listRef}
        data-testid="assistant-messages"
        className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto p-3"
      >
        {ctx.messages.map((m, i) =>
          m.role === "agent" ? (
            <div key={i} className="flex max-w-[90%] items-start gap-2 self-start" data-role="agent">
              <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-primary/15 text-primary">
                <BotIcon className="size-4" aria-hidden="true" />
              </span>
              <p className="rounded-2xl border border-border bg-card px-3 py-2 text-sm break-words whitespace-pre-wrap text-card-foreground">
                {m.text}
              </p>
            </div>
          ) : (
            <div key={i} className="flex max-w-[90%] flex-row-reverse items-start gap-2 self-end" data-role="user">
              <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-muted text-muted-foreground">
                <UserIcon className="size-4" aria-hidden="true" />
              </span>
              <p className="rounded-2xl bg-primary px-3 py-2 text-sm break-words whitespace-pre-wrap text-primary-foreground">
                {m.text}
              </p>
            </div>
          ),
        )}
        {ctx.agentIsThinking ? (
          <div role="status" aria-label={t("session.statusThinking")} className="flex items-start gap-2 self-start">
            <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-primary/15 text-primary">
              <BotIcon className="size-4" aria-hidden="true" />
            </span>
            <span className="flex gap-1 rounded-2xl border border-border bg-card px-3 py-3">
              {[0, 150, 300].map((delay) => (
                <span
                  key={delay}
                  className="size-1.5 rounded-full bg-muted-foreground motion-safe:animate-bounce"
                  style={{ animationDelay: `${delay}ms` }}
                />
              ))}
            </span>
          </div>
        ) : connected ? (
          <p aria-live="polite" className="flex items-center gap-2 self-start text-xs text-muted-foreground">
            <span
              className={cn(
                "size-2 rounded-full motion-safe:animate-pulse",
                activity === "speaking" ? "bg-primary" : "bg-status-success",
              )}
              aria-hidden="true"
            />
            {t(activity === "speaking" ? "session.statusSpeaking" : "session.statusListening")}
          </p>
        ) : null}
        {ctx.error ? (
          <p role="alert" className="text-center text-sm text-destructive">
            {ctx.error}
          </p>
        ) : null}
        {ctx.connectionStatus === "disconnected" && ctx.messages.length > 0 && !ctx.error ? (
          <p className="text-center text-xs text-muted-foreground">{t("session.conversationEnded")}</p>
        ) : null}
      </div>
      <div className="shrink-0 p-3 pt-0">
        {ctx.connectionStatus === "disconnected" ? (
          <Button className="w-full" onClick={ctx.returnToIdle}>
            {t("session.restart")}
          </Button>
        ) : ctx.userAudioEnabled ? (
          <div
            className="mx-auto flex w-fit items-center gap-2 rounded-full border border-border bg-card px-3 py-1"
            data-testid="assistant-talk-bar"
          >
            {settingsButton}
            <AgentVoiceToggle ctx={ctx} />
            <AgentOrb
              className="relative size-20"
              colors={ASSISTANT_ORB_COLORS}
              agentState={ORB_STATE[activity]}
              volumeMode="manual"
              manualInput={ctx.userVolume / 10}
              getOutputVolume={ctx.getOrbOutputVolume}
            />
            <IconButton label={t("session.switchToText")} variant="ghost" size="icon-sm" onClick={ctx.toggleUserAudio}>
              <KeyboardIcon aria-hidden="true" />
            </IconButton>
            <IconButton
              label={t("session.endConversation")}
              variant="destructive"
              size="icon-sm"
              className="bg-destructive text-white dark:bg-destructive"
              onClick={ctx.endSession}
            >
              <PhoneOffIcon aria-hidden="true" />
            </IconButton>
          </div>
        ) : (
          <div className="flex flex-col gap-2" data-testid="assistant-text-bar">
            <div className="flex items-center gap-2 rounded-full border border-border bg-card py-1 pr-1 pl-4">
              <input
                id={inputId}
                className="min-w-0 flex-1 bg-transparent text-sm outline-none placeholder:text-muted-foreground"
                placeholder={t("session.typeQuestion")}
                aria-label={t("session.typeQuestion")}
                value={ctx.textInput}
                onChange={(e) => {
                  ctx.setTextInput(e.target.value);
                  ctx.sendUserActivity();
                }}
                onKeyDown={(e) => {
                  if (e.key === "Enter" && !e.shiftKey) {
                    e.preventDefault();
                    ctx.sendMessage();
                  }
                }}
              />
              {hasText ? (
                <IconButton label={t("session.send")} size="icon-sm" className="size-9" onClick={ctx.sendMessage}>
                  <SendIcon aria-hidden="true" />
                </IconButton>
              ) : (
                <IconButton
                  label={t("session.startVoice")}
                  variant="secondary"
                  size="icon-sm"
                  className="size-9 bg-primary/15 text-primary"
                  onClick={ctx.toggleUserAudio}
                >
                  <AudioLinesIcon aria-hidden="true" />
                </IconButton>
              )}
            </div>
            <div className="flex items-center justify-between">
              <div className="flex items-center gap-1">
                {settingsButton}
                <AgentVoiceToggle ctx={ctx} />
              </div>
              <Button variant="ghost" size="sm" className="text-destructive" onClick={ctx.endSession}>
                <PhoneOffIcon aria-hidden="true" />
                {t("session.endConversation")}
              </Button>
            </div>
          </div>
        )}
      </div>
      <RecordingSettingsDialog
        open={ctx.micSettingsOpen}
        onOpenChange={ctx.setMicSettingsOpen}
        devices={ctx.inputDevices}
        selectedDeviceId={ctx.selectedInputDeviceId}
        onDeviceChange={ctx.changeInputDevice}
      />
    </Section>
  );
}

export function StudyAssistantPanel() {
  const ctx = useStudyAssistantContext();
  return (
    <TooltipProvider delayDuration={300}>
      {ctx.connectionStatus === "idle" ? (
        <StartView ctx={ctx} />
      ) : ctx.connectionStatus === "connecting" ? (
        <ConnectingView />
      ) : (
        <ConversationView ctx={ctx} />
      )}
    </TooltipProvider>
  );
}
