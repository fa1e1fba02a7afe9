// The live captions pane: the blocks as they come, with a start/stop footer.
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { formatDurationSeconds } from "@shell/lib/format";
import { Button } from "@shell/ui/button";
import { Tooltip, TooltipContent, TooltipTrigger } from "@shell/ui/tooltip";
import type { LiveCaptioning } from "../../media/captions/useLiveCaptioning";

export function CaptionsPane({
  captions,
  recording,
  elapsedSeconds,
}: {
  captions: LiveCaptioning;
  recording: boolean;
  elapsedSeconds: number;
}) {
  const { t } = useTranslation();
  const { captionBlocks, captionPartial, liveCaptionActive, liveCaptionConnecting } = captions;
  const captioning = liveCaptionActive || liveCaptionConnecting;
  const empty = captionBlocks.length === 0 && !captionPartial && !liveCaptionConnecting;
  const status = liveCaptionConnecting
    ? t("recording.captionsConnecting")
    : liveCaptionActive
      ? t("recording.captionsLive")
      : !recording
        ? t("recording.captionsNeedsRecording")
        : "";
  const tip = captioning
    ? t("recording.stopCaptioning")
    : !recording
      ? t("recording.captionsNeedsRecording")
      : t("recording.captionsStartHint");
  const inert = !captioning && !recording;

  return (
    <div className="flex h-full min-h-0 flex-col" data-captions-pane="">
      <p className="border-b border-border px-3 py-2 text-xs text-muted-foreground">
        {t("recording.captionsMicOnlyNote")}
      </p>
      <div ref={captions.captionScrollRef} className="min-h-0 flex-1 overflow-y-auto p-3" aria-live="polite">
        {empty ? (
          <div className="flex h-full flex-col items-center justify-center gap-1 text-center">
            {recording ? (
              <>
                <p className="font-medium">{t("recording.captionsEmptyTitle")}</p>
                <p className="text-sm text-muted-foreground">{t("recording.captionsEmptyDescription")}</p>
              </>
            ) : (
              <p className="text-sm text-muted-foreground">{t("recording.captionsNeedsRecording")}</p>
            )}
          </div>
        ) : liveCaptionConnecting && captionBlocks.length === 0 ? (
          <p className="text-sm text-muted-foreground">{t("recording.captionsStarting")}</p>
        ) : (
          <ol className="flex flex-col gap-2">
            {captionBlocks.map((block, i) => (
              <li key={i} className="flex gap-3 text-sm">
                <span className="w-12 shrink-0 font-mono text-xs text-muted-foreground tabular-nums">
                  {block.elapsedSeconds === undefined ? "" : formatDurationSeconds(block.elapsedSeconds)}
                </span>
                <span className={cn(block.isTag && "italic")}>{block.text}</span>
              </li>
            ))}
            {captionPartial ? (
              <li className="flex gap-3 text-sm italic">
                <span className="w-12 shrink-0 font-mono text-xs text-muted-foreground tabular-nums">
                  {formatDurationSeconds(elapsedSeconds)}
                </span>
                <span>{captionPartial}</span>
              </li>
            ) : null}
          </ol>
        )}
      </div>
      <div className="flex items-center justify-between gap-2 border-t border-border px-3 py-2">
        <span className="text-xs text-muted-foreground" role="status">
          {status}
        </span>
        <Tooltip>
          <TooltipTrigger asChild>
            <Button
              type="button"
              size="sm"
              variant={captioning ? "outline" : "default"}
              aria-disabled={inert}
              className={cn(inert && "pointer-events-auto opacity-50")}
              onClick={() => {
                if (!inert) void captions.toggleLiveCaption();
              }}
            >
              {captioning ? t("recording.stopCaptioning") : t("recording.startCaptioning")}
            </Button>
          </TooltipTrigger>
          <TooltipContent side="top">{tip}</TooltipContent>
        </Tooltip>
      </div>
    </div>
  );
}
