// The captioner's control bar: before a start the microphone, the language
// and the start; while running the time, pause, end and tags; while paused
// the time, resume and end. Every button calls one of the page's steps.
import { useEffect, useRef, useState } from "react";
import { CaptionsIcon, GlobeIcon, MicIcon, PauseIcon, PlayIcon, SquareIcon, TagsIcon, UsersIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { announce } from "@shell/feedback/Announcer";
import { Button } from "@shell/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@shell/ui/select";
import { Spinner } from "@shell/ui/spinner";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { microphoneLabel, type AudioInputDevice } from "../../../media/devices/inputDevices";
import { type AudioInputStatus } from "../../../media/devices/useAudioInputDevices";
import { captionLanguages, captionerTags, groupCaptionerTags } from "../../../media/captions/captionVocabulary";

export type CaptionState = "idle" | "running" | "paused";

export const AUTO_LANGUAGE = "__auto__";
export const START_HINT_ID = "captioner-start-hint";

export const MIC_STATUS_KEYS: Record<AudioInputStatus, string> = {
  loading: "recording.inputDeviceLoading",
  unavailable: "recording.inputDeviceUnavailable",
  ready: "recording.noMicrophoneFound",
};

export function formatElapsedTime(total: number): string {
  const s = Math.max(0, Math.floor(total));
  const hours = Math.floor(s / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  const seconds = s % 60;
  const two = (n: number) => String(n).padStart(2, "0");
  return hours > 0 ? `${hours}:${two(minutes)}:${two(seconds)}` : `${two(minutes)}:${two(seconds)}`;
}

/** The first reason the start is held back, as a key, or null. */
export function startBlockKey(o: {
  isSessionExpired: boolean;
  hasExistingContent: boolean;
  inputDeviceStatus: AudioInputStatus;
}): string | null {
  if (o.isSessionExpired && o.hasExistingContent) return "captioner.startDisabledExpired";
  if (o.inputDeviceStatus === "loading") return "recording.inputDeviceLoading";
  return null;
}

/** The microphone text to announce, or null (and the memory cleared). */
export function microphoneAnnouncementKey(
  captionState: CaptionState,
  status: AudioInputStatus,
  deviceCount: number,
): string | null {
  if (captionState !== "idle" || status === "loading" || deviceCount > 0) return null;
  return MIC_STATUS_KEYS[status];
}

export interface CaptionerControlsProps {
  captionState: CaptionState;
  liveCaptionConnecting: boolean;
  elapsedSec: number;
  languageCode: string;
  onLanguageChange: (code: string) => void;
  audioInputDevices: AudioInputDevice[];
  selectedInputDeviceId: string;
  inputDeviceStatus: AudioInputStatus;
  onInputDeviceChange: (deviceId: string) => void;
  onStart: () => void;
  onPause: () => void;
  onResume: () => void;
  onEnd: () => void;
  insertCaptionerTag: (label: string) => void;
  guestCount: number;
  isSessionExpired: boolean;
  hasExistingContent: boolean;
}

/** A control with its tooltip; the bar's open above, 8 px away. */
export function SideTooltip({
  label,
  side = "top",
  sideOffset = 8,
  children,
}: {
  label: string;
  side?: "top" | "bottom";
  sideOffset?: number;
  children: React.ReactElement;
}) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent side={side} sideOffset={sideOffset}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

const BarTooltip = SideTooltip;

function TagMenu({ insertCaptionerTag }: { insertCaptionerTag: (label: string) => void }) {
  const { t } = useTranslation();
  return (
    <Popover>
      <BarTooltip label={t("captioner.insertTagLabel")}>
        <PopoverTrigger>
          <Button variant="outline" size="icon" aria-label={t("captioner.insertTagAriaLabel")}>
            <TagsIcon aria-hidden className="size-4" />
          </Button>
        </PopoverTrigger>
      </BarTooltip>
      <PopoverContent side="top" align="start" className="w-64 p-2">
        {groupCaptionerTags(captionerTags).map((group) => (
          <div key={group.group} role="group" aria-label={group.group} className="mb-1">
            <p className="px-2 py-1 text-xs font-semibold tracking-wide text-muted-foreground uppercase">
              {group.group}
            </p>
            {group.tags.map((tag) => (
              <button
                key={tag.key}
                type="button"
                onClick={() => insertCaptionerTag(tag.label)}
                className="flex w-full items-center justify-between rounded-md px-2 py-1 text-left hover:bg-muted focus-visible:ring-2 focus-visible:ring-ring/50 focus-visible:outline-none"
              >
                <span className="font-mono text-sm">{tag.label}</span>
                <span className="text-xs text-muted-foreground">{tag.hotkey}</span>
              </button>
            ))}
          </div>
        ))}
      </PopoverContent>
    </Popover>
  );
}

export function CaptionerControls(props: CaptionerControlsProps) {
  const { t, i18n } = useTranslation();
  const {
    captionState,
    liveCaptionConnecting,
    audioInputDevices,
    inputDeviceStatus,
    selectedInputDeviceId,
    languageCode,
  } = props;
  const idle = captionState === "idle";
  const blockKey = startBlockKey(props);
  const startHeld = blockKey !== null || liveCaptionConnecting;
  const reason = blockKey ? t(blockKey) : "";

  // Each condition without a microphone is announced once, and again only after it cleared.
  const announced = useRef("");
  useEffect(() => {
    const key = microphoneAnnouncementKey(captionState, inputDeviceStatus, audioInputDevices.length);
    if (!key) {
      announced.current = "";
      return;
    }
    const text = t(key);
    if (text === announced.current) return;
    announced.current = text;
    announce(text, "polite");
  }, [captionState, inputDeviceStatus, audioInputDevices, i18n.language, t]);

  const selected = audioInputDevices.find((d) => d.deviceId === selectedInputDeviceId);
  const [languageValue, setLanguageValue] = useState(languageCode || AUTO_LANGUAGE);
  useEffect(() => setLanguageValue(languageCode || AUTO_LANGUAGE), [languageCode]);

  return (
    <TooltipProvider delayDuration={400}>
      <div className="flex flex-wrap items-center gap-2 border-t border-border bg-background px-4 py-2">
        {idle && (
          <>
            <Select
              value={selectedInputDeviceId || undefined}
              onValueChange={props.onInputDeviceChange}
              disabled={audioInputDevices.length === 0}
            >
              <SelectTrigger
                aria-label={t("recording.inputDevice")}
                className="max-w-64"
                title={selected ? microphoneLabel(selected, t) : undefined}
              >
                <MicIcon aria-hidden className="size-4 shrink-0" />
                <SelectValue placeholder={t(MIC_STATUS_KEYS[inputDeviceStatus])} />
              </SelectTrigger>
              <SelectContent>
                {audioInputDevices.map((d) => (
                  <SelectItem key={d.deviceId} value={d.deviceId}>
                    {microphoneLabel(d, t)}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
            <Select
              value={languageValue}
              onValueChange={(v) => {
                setLanguageValue(v);
                props.onLanguageChange(v === AUTO_LANGUAGE ? "" : v);
              }}
            >
              <SelectTrigger aria-label={t("captioner.speechLanguageLabel")} className="max-w-48">
                <GlobeIcon aria-hidden className="size-4 shrink-0" />
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                {captionLanguages.map((l) => (
                  <SelectItem key={l.code || AUTO_LANGUAGE} value={l.code || AUTO_LANGUAGE}>
                    {l.label}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
            <BarTooltip label={reason || t("captioner.startTooltip")}>
              <Button
                aria-disabled={startHeld || undefined}
                aria-describedby={blockKey ? START_HINT_ID : undefined}
                className={cn(startHeld && "cursor-not-allowed opacity-60")}
                onClick={() => {
                  if (!startHeld) props.onStart();
                }}
              >
                {liveCaptionConnecting ? (
                  <Spinner className="size-4" />
                ) : (
                  <CaptionsIcon aria-hidden className="size-4" />
                )}
                {liveCaptionConnecting ? t("captioner.connecting") : t("captioner.startCaptioning")}
              </Button>
            </BarTooltip>
          </>
        )}
        <span id={START_HINT_ID} className="sr-only">
          {idle ? reason : ""}
        </span>
        {!idle && (
          <span className="font-mono text-base tabular-nums" data-testid="captioner-elapsed">
            {formatElapsedTime(props.elapsedSec)}
          </span>
        )}
        {captionState === "running" && (
          <BarTooltip label={t("captioner.pauseTooltip")}>
            <Button variant="outline" onClick={props.onPause}>
              <PauseIcon aria-hidden className="size-4" />
              {t("captioner.pause")}
            </Button>
          </BarTooltip>
        )}
        {captionState === "paused" && (
          <BarTooltip label={t("captioner.resumeTooltip")}>
            <Button onClick={props.onResume} disabled={liveCaptionConnecting}>
              {liveCaptionConnecting ? <Spinner className="size-4" /> : <PlayIcon aria-hidden className="size-4" />}
              {liveCaptionConnecting ? t("captioner.connecting") : t("captioner.resume")}
            </Button>
          </BarTooltip>
        )}
        {!idle && (
          <BarTooltip label={t("captioner.endSessionTooltip")}>
            <Button variant="destructive" className="bg-destructive text-white" onClick={props.onEnd}>
              <SquareIcon aria-hidden className="size-4" />
              {t("captioner.endSession")}
            </Button>
          </BarTooltip>
        )}
        {captionState === "running" && <TagMenu insertCaptionerTag={props.insertCaptionerTag} />}
        {captionState === "paused" && (
          <span className="text-xs text-muted-foreground italic">{t("captioner.sessionPausedNote")}</span>
        )}
        {props.guestCount > 0 && (
          <span className="ml-auto flex items-center gap-1 text-sm text-muted-foreground">
            <UsersIcon aria-hidden className="size-4" />
            {t("captioner.guestsViewing", { count: props.guestCount })}
          </span>
        )}
      </div>
    </TooltipProvider>
  );
}
