// The transcript tile's read-aloud menu: listen from the start or from here in
// the selected voice, with the prompt for a dub that is not made yet.
import { useState, type RefObject } from "react";
import { ChevronDownIcon, Loader2Icon, Volume2Icon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { formatDurationMs } from "@shell/lib/format";
import { Button } from "@shell/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import { useCurrentTimeMs } from "../playback/CurrentTimeContext";
import type { ReadingVoiceStatus } from "./readingVoices";

export interface ReadAloudMenuProps {
  readingVoiceName: string | null;
  readingVoiceStatus: ReadingVoiceStatus | null;
  generating: boolean;
  onRequestReadingVoice(): boolean;
  onUseOriginalAudio(): boolean;
  onChangeReadingVoice(): void;
  /** Plays now, from 0 when fromStart. */
  play(fromStart: boolean): void;
  /** Plays at the next change of the media element. */
  playPending(fromStart: boolean): void;
  triggerRef?: RefObject<HTMLButtonElement | null>;
}

const STATUS_KEYS: Record<ReadingVoiceStatus, string> = {
  ready: "session.voiceDubReady",
  processing: "session.voiceGenerating",
  "not-generated": "session.voiceDubNotGenerated",
};

function CurrentTime() {
  return <span className="text-xs text-muted-foreground">{formatDurationMs(useCurrentTimeMs())}</span>;
}

export function ReadAloudMenu(p: ReadAloudMenuProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [prompt, setPrompt] = useState<{ fromStart: boolean } | null>(null);
  const close = () => {
    setOpen(false);
    setPrompt(null);
  };
  const name = p.readingVoiceName;

  const listen = (fromStart: boolean) => {
    const status = p.readingVoiceStatus;
    if (!name || status === null) {
      p.play(fromStart);
      return close();
    }
    if (status === "ready") {
      if (p.onRequestReadingVoice()) p.playPending(fromStart);
      else p.play(fromStart);
      return close();
    }
    if (p.generating) {
      p.playPending(fromStart);
      return close();
    }
    if (status === "processing") {
      // Nothing is being made here yet: start the switch, the dub plays once it is in.
      p.onRequestReadingVoice();
      p.playPending(fromStart);
      return close();
    }
    setPrompt({ fromStart });
  };
  const either = (started: boolean, fromStart: boolean) => {
    if (started) p.playPending(fromStart);
    else p.play(fromStart);
    close();
  };

  const item = (label: string, onClick: () => void, extra?: React.ReactNode) => (
    <button
      type="button"
      role="menuitem"
      className="flex w-full flex-col items-start rounded px-2 py-1.5 text-left text-sm hover:bg-muted focus-visible:bg-muted focus-visible:outline-none"
      onClick={onClick}
    >
      {label}
      {extra}
    </button>
  );

  return (
    <Popover open={open} onOpenChange={(next) => (next ? setOpen(true) : close())}>
      <Tooltip>
        <PopoverTrigger>
          <TooltipTrigger asChild>
            <Button
              ref={p.triggerRef}
              type="button"
              variant="ghost"
              size="sm"
              className="h-7 gap-1 px-2"
              aria-label={t("session.readAloud")}
            >
              {p.generating ? (
                <>
                  <Loader2Icon className="size-4 animate-spin" aria-hidden="true" />
                  <span className="text-xs">{t("session.voiceGenerating")}</span>
                </>
              ) : (
                <>
                  <Volume2Icon className="size-4" aria-hidden="true" />
                  <span className="text-xs">{t("session.readAloud")}</span>
                  <ChevronDownIcon className="size-3" aria-hidden="true" />
                </>
              )}
            </Button>
          </TooltipTrigger>
        </PopoverTrigger>
        <TooltipContent side="bottom">{t("session.readAloud")}</TooltipContent>
      </Tooltip>
      <PopoverContent side="bottom" align="end" className="w-[18rem] p-1">
        <div role="menu" aria-label={t("session.readAloud")} data-read-aloud-menu="">
          {prompt ? (
            <div className="space-y-1 p-1">
              <p className="px-1 pb-1 text-sm">{t("session.dubPromptMessage", { name })}</p>
              {item(t("session.generateReadingVoice", { name }), () =>
                either(p.onRequestReadingVoice(), prompt.fromStart),
              )}
              {item(t("session.continueWithOriginal"), () => either(p.onUseOriginalAudio(), prompt.fromStart))}
              {item(t("session.chooseVoiceForTranscript"), () => {
                close();
                p.onChangeReadingVoice();
              })}
            </div>
          ) : (
            <>
              {item(t("session.readWholeTranscript"), () => listen(true))}
              {item(t("session.readFromCurrentPosition"), () => listen(false), <CurrentTime />)}
              <div className="mt-1 border-t border-border px-2 pt-2 pb-1 text-xs">
                <div className="flex items-center gap-1.5">
                  {p.generating ? (
                    <Loader2Icon className="size-3 animate-spin" aria-hidden="true" />
                  ) : (
                    <Volume2Icon className="size-3" aria-hidden="true" />
                  )}
                  <span className="min-w-0 flex-1 truncate">
                    {p.generating
                      ? t("session.voiceGenerating")
                      : t("session.voiceLabel", { name: name ?? t("session.originalAudio") })}
                  </span>
                  {!p.generating && (
                    <button
                      type="button"
                      className="text-primary underline-offset-2 hover:underline"
                      onClick={() => {
                        close();
                        p.onChangeReadingVoice();
                      }}
                    >
                      {t("session.changeVoice")}
                    </button>
                  )}
                </div>
                {name && p.readingVoiceStatus && !p.generating && (
                  <div className="mt-1 flex items-center gap-1.5 text-muted-foreground">
                    <span className="min-w-0 flex-1 truncate">{t(STATUS_KEYS[p.readingVoiceStatus])}</span>
                    <button
                      type="button"
                      className="text-primary underline-offset-2 hover:underline"
                      onClick={() => {
                        p.onUseOriginalAudio();
                        close();
                      }}
                    >
                      {t("session.switchToOriginal")}
                    </button>
                  </div>
                )}
              </div>
            </>
          )}
        </div>
      </PopoverContent>
    </Popover>
  );
}
