// The floating update notice: one check a few seconds after start, in `main` only.
import { useEffect, useId, useRef, useState } from "react";
import { CircleAlert, Download, X } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { announce } from "@shell/feedback/Announcer";
import { ProgressBar } from "@shell/feedback/ProgressBar";
import { focusMainContent } from "@shell/lib/focus";
import { currentWindowLabel } from "@shell/platform/invoke";
import { Button } from "@shell/ui/button";
import { Spinner } from "@shell/ui/spinner";
import { recordingActivity, useRecordingActivity } from "@shell/areas/registry";
import { checkForUpdate, installUpdate, progressPercent, type UpdateInfo, type UpdateProgress } from "./updater";

export const UPDATE_CHECK_DELAY_MS = 5000;
export const UPDATE_ANNOUNCE_PERCENTS = [25, 50, 75] as const;

export type UpdateBannerPhase = "idle" | "downloading" | "failed";

/** The threshold to speak for a new percent, or null; `announced` gains what was reached. */
export function progressToAnnounce(percent: number, announced: Set<number>): number | null {
  const reached = UPDATE_ANNOUNCE_PERCENTS.filter((p) => p <= percent);
  const highest = reached[reached.length - 1];
  if (highest === undefined || announced.has(highest)) return null;
  for (const p of reached) announced.add(p);
  return highest;
}

export function UpdateBanner() {
  const { t } = useTranslation();
  const [update, setUpdate] = useState<UpdateInfo | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const [phase, setPhase] = useState<UpdateBannerPhase>("idle");
  const [progress, setProgress] = useState<UpdateProgress | null>(null);
  const announced = useRef(new Set<number>());
  const headingId = useId();
  const noteId = useId();
  const recording = useRecordingActivity((s) => s.isActive);
  const downloading = phase === "downloading";

  useEffect(() => {
    let gone = false;
    const timer = setTimeout(() => {
      const label = currentWindowLabel();
      if (gone || (label !== null && label !== "main")) return;
      void checkForUpdate().then((info) => {
        if (!info || gone) return;
        setUpdate(info);
        announce(t("update.availableVersion", { version: info.version }), "polite");
      });
    }, UPDATE_CHECK_DELAY_MS);
    return () => {
      gone = true;
      clearTimeout(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- One check per mount.
  }, []);

  const dismiss = () => {
    if (downloading) return;
    setDismissed(true);
    focusMainContent();
  };

  const install = () => {
    if (!update || update.packageManaged || downloading || recordingActivity().getState().isActive) return;
    setPhase("downloading");
    setProgress(null);
    announced.current = new Set();
    announce(t("update.installingWillRestart"), "assertive");
    installUpdate((p) => {
      setProgress(p);
      const percent = progressPercent(p);
      if (percent === null) return;
      const spoken = progressToAnnounce(percent, announced.current);
      if (spoken !== null) announce(t("update.progress", { percent: spoken }), "polite");
    }).catch(() => {
      setPhase("failed");
      announce(t("update.failed"), "assertive");
    });
  };

  if (!update || dismissed) return null;
  const percent = progressPercent(progress);
  const disabled = recording || downloading;
  const label = downloading ? t("update.installing") : phase === "failed" ? t("update.retry") : t("update.install");

  return (
    <section
      aria-labelledby={headingId}
      data-testid="update-banner"
      onKeyDown={
        downloading
          ? undefined
          : (e) => {
              if (e.key === "Escape") {
                e.stopPropagation();
                dismiss();
              }
            }
      }
      className="fixed right-4 bottom-4 left-4 z-[200] flex flex-col gap-3 rounded-xl border border-border bg-card p-4 text-card-foreground shadow-[0_25px_50px_-12px_rgb(0_0_0_/_0.25)] sm:left-auto sm:w-full sm:max-w-96"
    >
      <div className="flex items-start gap-2">
        <div className="min-w-0 flex-1">
          <h2 id={headingId} className="text-sm font-semibold">
            {t("update.availableVersion", { version: update.version })}
          </h2>
          {update.notes ? <p className="mt-1 line-clamp-2 text-xs text-muted-foreground">{update.notes}</p> : null}
        </div>
        <Button variant="ghost" size="icon-sm" aria-label={t("update.dismiss")} onClick={dismiss}>
          <X aria-hidden="true" />
        </Button>
      </div>
      {downloading ? (
        <div className="flex items-center gap-2">
          <Spinner className="size-4" />
          <ProgressBar
            className="flex-1"
            percent={percent}
            ariaLabel={t("update.installing")}
            valueText={percent === null ? t("update.preparing") : t("update.progress", { percent })}
          />
          {percent !== null ? (
            <span aria-hidden="true" className="font-mono text-xs text-muted-foreground">
              {t("update.percent", { percent })}
            </span>
          ) : null}
        </div>
      ) : null}
      {phase === "failed" ? (
        <p className="flex items-center gap-1.5 text-xs text-status-error-foreground">
          <CircleAlert aria-hidden="true" className="size-4" />
          {t("update.failed")}
        </p>
      ) : null}
      {update.packageManaged ? <p className="text-xs text-muted-foreground">{t("update.packageManaged")}</p> : null}
      {recording && !downloading && !update.packageManaged ? (
        <p id={noteId} className="text-xs text-muted-foreground">
          {t("update.recordingInProgress")}
        </p>
      ) : null}
      {update.packageManaged ? null : (
        <Button
          aria-disabled={disabled}
          aria-describedby={recording && !downloading ? noteId : undefined}
          className="aria-disabled:pointer-events-none aria-disabled:opacity-50"
          onClick={install}
        >
          <Download aria-hidden="true" />
          {label}
        </Button>
      )}
    </section>
  );
}
