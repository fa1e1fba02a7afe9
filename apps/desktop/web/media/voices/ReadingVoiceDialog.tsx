// The voice picker with per-voice preview; one preview plays at a time.
import { useCallback, useEffect, useRef, useState } from "react";
import { CheckIcon, LoaderCircleIcon, PlayIcon, SquareIcon, XIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { focusRing } from "@shell/config/constants";
import { Button } from "@shell/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@shell/ui/dialog";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { isPlayableAddress } from "./playableAddress";

export interface ReadingVoiceOption {
  voiceId: string;
  name: string;
  description?: string;
  accents?: unknown;
}

export interface ReadingVoiceDialogProps {
  open: boolean;
  onClose(): void;
  voices: readonly ReadingVoiceOption[];
  defaultVoiceId: string | null;
  selectedVoiceId: string | null;
  displayLanguageName: string;
  onConfirm(voiceId: string): void;
  onPreviewVoice?(voiceId: string): Promise<string>;
  returnFocusRef?: React.RefObject<HTMLElement | null>;
}

export function ReadingVoiceDialog({
  open,
  onClose,
  voices,
  defaultVoiceId,
  selectedVoiceId,
  displayLanguageName,
  onConfirm,
  onPreviewVoice,
  returnFocusRef,
}: ReadingVoiceDialogProps) {
  const { t } = useTranslation();
  const inEffect = selectedVoiceId || defaultVoiceId || "";
  const [pending, setPending] = useState(inEffect);
  const [playing, setPlaying] = useState<string | null>(null);
  const [loading, setLoading] = useState<string | null>(null);
  const audioRef = useRef<HTMLAudioElement | null>(null);
  const generation = useRef(0);

  useEffect(() => {
    if (open) setPending(inEffect);
  }, [open, inEffect]);

  const stop = useCallback(() => {
    generation.current += 1;
    audioRef.current?.pause();
    audioRef.current = null;
    setPlaying(null);
  }, []);

  useEffect(() => {
    if (!open) stop();
  }, [open, stop]);
  useEffect(() => stop, [stop]);

  const preview = async (voiceId: string) => {
    if (playing === voiceId) {
      stop();
      return;
    }
    stop();
    if (!onPreviewVoice) return;
    const mine = ++generation.current;
    setLoading(voiceId);
    try {
      const address = await onPreviewVoice(voiceId);
      if (generation.current !== mine || !isPlayableAddress(address)) return;
      const audio = new Audio(address);
      audioRef.current = audio;
      audio.addEventListener("ended", () => {
        if (audioRef.current === audio) stop();
      });
      setPlaying(voiceId);
      // A refused start leaves the button idle.
      audio.play()?.catch(() => {
        if (audioRef.current === audio) stop();
      });
    } catch {
      // A preview that cannot be fetched or played is simply not heard.
    } finally {
      if (generation.current === mine) setLoading(null);
    }
  };

  const chosen = voices.find((v) => v.voiceId === pending && pending !== "");
  const close = () => {
    stop();
    onClose();
  };

  return (
    <Dialog open={open} onOpenChange={(next) => (next ? undefined : close())}>
      <DialogContent
        className="max-w-[32rem] sm:max-w-[32rem]"
        onCloseAutoFocus={(event) => {
          if (returnFocusRef?.current) {
            event.preventDefault();
            returnFocusRef.current.focus();
          }
        }}
      >
        <div className="flex items-start justify-between gap-4">
          <div className="flex flex-col gap-1">
            <DialogTitle className="text-xl">{t("settings.chooseReadingVoice")}</DialogTitle>
            <DialogDescription>{t("settings.voicesAvailableIn", { language: displayLanguageName })}</DialogDescription>
          </div>
          <Button variant="ghost" size="icon-sm" aria-label={t("common.close")} onClick={close}>
            <XIcon aria-hidden="true" />
          </Button>
        </div>
        <TooltipProvider delayDuration={300}>
          {/* A radio group, not a listbox: each row holds two controls, which an option may not contain. */}
          <div
            role="radiogroup"
            aria-label={t("settings.chooseReadingVoice")}
            className="flex max-h-[360px] flex-col gap-1 overflow-y-auto"
          >
            {voices.map((voice) => {
              const selected = voice.voiceId === pending;
              const isPlaying = playing === voice.voiceId;
              const isLoading = loading === voice.voiceId;
              const previewLabel = t(isPlaying ? "settings.voicePreviewStop" : "settings.voicePreview", {
                name: voice.name,
              });
              const inert = isLoading || !onPreviewVoice;
              return (
                <div
                  key={voice.voiceId}
                  data-voice-row={voice.voiceId}
                  data-selected={selected || undefined}
                  className={cn(
                    "flex items-center gap-3 rounded-lg border border-transparent p-2",
                    selected && "border-primary/40 bg-primary/10",
                  )}
                  onClick={(event) => {
                    if (event.target === event.currentTarget) setPending(voice.voiceId);
                  }}
                >
                  <Tooltip>
                    <TooltipTrigger asChild>
                      <Button
                        variant="outline"
                        size="icon-sm"
                        className={cn("rounded-full", inert && "pointer-events-none opacity-50")}
                        aria-label={previewLabel}
                        aria-disabled={inert || undefined}
                        onClick={() => (inert ? undefined : void preview(voice.voiceId))}
                      >
                        {isLoading ? (
                          <LoaderCircleIcon className="animate-spin" aria-hidden="true" />
                        ) : isPlaying ? (
                          <SquareIcon aria-hidden="true" />
                        ) : (
                          <PlayIcon aria-hidden="true" />
                        )}
                      </Button>
                    </TooltipTrigger>
                    <TooltipContent side="right" sideOffset={6}>
                      {previewLabel}
                    </TooltipContent>
                  </Tooltip>
                  <div className="flex min-w-0 flex-1 flex-col items-start">
                    <span className="flex items-center gap-2">
                      <button
                        type="button"
                        role="radio"
                        aria-checked={selected}
                        className={cn("rounded text-left font-medium", selected && "text-primary", focusRing)}
                        aria-label={t("settings.selectVoice", { name: voice.name })}
                        onClick={() => setPending(voice.voiceId)}
                      >
                        {voice.name}
                      </button>
                      {voice.voiceId === inEffect ? (
                        <span className="rounded-full bg-background px-2 py-0.5 text-xs text-foreground ring-1 ring-border">
                          {t("settings.voiceDefault")}
                        </span>
                      ) : null}
                    </span>
                    {voice.description ? (
                      <span className="text-xs text-muted-foreground">{voice.description}</span>
                    ) : null}
                  </div>
                  {selected ? <CheckIcon className="size-4 text-primary" aria-hidden="true" /> : null}
                </div>
              );
            })}
          </div>
        </TooltipProvider>
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={close}>
            {t("common.cancel")}
          </Button>
          <Button
            disabled={!chosen}
            onClick={() => {
              if (!chosen) return;
              stop();
              onConfirm(chosen.voiceId);
              onClose();
            }}
          >
            {chosen ? t("settings.useVoice", { name: chosen.name }) : t("settings.chooseReadingVoice")}
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
