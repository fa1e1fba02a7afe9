// The signed-in user's uploads that are queued, running or failed, with their
// progress; nothing when there are none.
import { UploadIcon } from "lucide-react";
import { useAuthStore } from "@shell/auth/authStore";
import { useTranslation } from "@shell/i18n";
import { uploadsOwnedBy, useUploadRecoveryStore } from "../../data/recovery/uploadRecoveryStore";
import { useUploadProgressStore } from "../../data/uploads/uploadProgressStore";

const text = (v: unknown): string | null => (typeof v === "string" && v.trim() ? v : null);

export function UploadsInProgressPanel() {
  const { t } = useTranslation();
  const userId = useAuthStore((s) => s.user?.id);
  const entries = useUploadRecoveryStore((s) => s.pendingSessions);
  const progress = useUploadProgressStore((s) => s.progressByRecoveryId);
  const mine = uploadsOwnedBy(entries, userId);
  if (mine.length === 0) return null;
  return (
    <section
      aria-label={t("upload.inProgressTitle")}
      className="flex flex-col gap-2 rounded-xl border bg-card p-3 text-sm"
      data-slot="uploads-in-progress"
    >
      <h2 className="flex items-center gap-2 font-semibold">
        <UploadIcon className="size-4" aria-hidden="true" />
        {t("upload.inProgressCount", { count: mine.length })}
      </h2>
      <ul className="flex flex-col gap-2">
        {mine.map((entry) => {
          const title = text(entry.title) ?? text(entry.upload?.title) ?? entry.recoveryId;
          const p = progress[entry.recoveryId];
          const percent = p && p.totalParts > 0 ? Math.round((100 * p.currentPart) / p.totalParts) : 0;
          return (
            <li key={entry.recoveryId} className="flex flex-col gap-1">
              <span className="truncate">{title}</span>
              <div
                role="progressbar"
                aria-label={t("upload.progressFor", { title })}
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={percent}
                className="h-1.5 overflow-hidden rounded-full bg-muted"
              >
                <div className="h-full bg-primary transition-[width]" style={{ width: `${percent}%` }} />
              </div>
              <span className="text-xs text-muted-foreground">
                {p
                  ? t("upload.uploadingPart", { current: p.currentPart, total: p.totalParts })
                  : t("upload.startingUpload")}
              </span>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
