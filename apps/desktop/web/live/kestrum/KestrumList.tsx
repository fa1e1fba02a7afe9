// The radio table of the organisation's Kestrums, the "Started … ago" line and the recording dot.
import type { KeyboardEvent } from "react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { focusRing } from "@shell/config/constants";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@shell/ui/table";
import { formatKestrumElapsed, minutesSince, useNow } from "./kestrumFormat";
import { isKestrumBusy, kestrumUnavailability, type Kestrum } from "./kestrumsApi";

type Tone = "error" | "warning" | "success";

/** The status text key and dot colour of a row. */
export function kestrumRowStatus(k: Kestrum): { key: string; tone: Tone } {
  const reason = kestrumUnavailability(k);
  if (reason === "permission") return { key: "kestrum.cameraList.status.needsAttention", tone: "error" };
  if (reason) return { key: `kestrum.cameraList.status.${reason}`, tone: "error" };
  if (k.status === "recording") return { key: "kestrum.cameraList.status.recording", tone: "warning" };
  if (k.status === "paused") return { key: "kestrum.cameraList.status.paused", tone: "warning" };
  return { key: "kestrum.cameraList.status.online", tone: "success" };
}

const DOT: Record<Tone, string> = {
  error: "bg-status-error",
  warning: "bg-status-warning",
  success: "bg-status-success",
};

export function RecordingDot({ className }: { className?: string }) {
  return (
    <span
      aria-hidden="true"
      data-testid="recording-dot"
      className={cn(
        "inline-block size-3 shrink-0 animate-pulse rounded-full bg-status-error motion-reduce:animate-none",
        className,
      )}
    />
  );
}

export function KestrumRecordingSince({ startedAt }: { startedAt: string }) {
  const { t } = useTranslation();
  const now = useNow(30_000);
  const minutes = minutesSince(startedAt, now);
  if (minutes === null) return null;
  return (
    <span className="text-xs text-muted-foreground">
      {t("kestrum.cameraList.recordingSince", { duration: formatKestrumElapsed(minutes) })}
    </span>
  );
}

export interface KestrumListProps {
  kestrums: Kestrum[];
  loading: boolean;
  selectedKestrumId: string | null;
  onSelect: (k: Kestrum) => void;
}

export function KestrumList({ kestrums, loading, selectedKestrumId, onSelect }: KestrumListProps) {
  const { t } = useTranslation();
  if (kestrums.length === 0) {
    return loading ? (
      <p role="status" aria-live="polite" className="py-6 text-center text-sm text-muted-foreground">
        {t("kestrum.cameraList.loading")}
      </p>
    ) : (
      <p role="status" className="py-6 text-center text-sm text-muted-foreground">
        {t("kestrum.cameraList.empty")}
      </p>
    );
  }
  return (
    <Table role="radiogroup" aria-label={t("kestrum.cameraList.label")}>
      <TableHeader>
        <TableRow className="hover:bg-transparent">
          <TableHead className="w-8" />
          <TableHead>{t("kestrum.cameraList.columns.name")}</TableHead>
          <TableHead className="text-right">{t("kestrum.cameraList.columns.status")}</TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>
        {kestrums.map((k) => (
          <KestrumRow key={k.id} kestrum={k} selected={k.id === selectedKestrumId} onSelect={onSelect} />
        ))}
      </TableBody>
    </Table>
  );
}

function KestrumRow({
  kestrum: k,
  selected,
  onSelect,
}: {
  kestrum: Kestrum;
  selected: boolean;
  onSelect: (k: Kestrum) => void;
}) {
  const { t } = useTranslation();
  const unavailable = kestrumUnavailability(k) !== null;
  const active = isKestrumBusy(k);
  const status = kestrumRowStatus(k);
  const startedAt = k.activeSession?.startedAt ?? k.recordingStartedAt;
  const choose = () => {
    if (!unavailable) onSelect(k);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== "Enter" && e.key !== " ") return;
    // Space would scroll the page, also on a row that cannot be chosen.
    e.preventDefault();
    choose();
  };
  return (
    <TableRow
      role="radio"
      aria-checked={selected}
      aria-disabled={unavailable || undefined}
      tabIndex={0}
      data-state={selected ? "selected" : undefined}
      onClick={choose}
      onKeyDown={onKeyDown}
      className={cn(focusRing, unavailable ? "cursor-not-allowed opacity-60 hover:bg-transparent" : "cursor-pointer")}
    >
      <TableCell className="w-8 py-3">
        <span
          aria-hidden="true"
          className="flex size-4 items-center justify-center rounded-full border border-foreground/60"
        >
          {selected && <span className="size-2 rounded-full bg-primary" />}
        </span>
      </TableCell>
      <TableCell className="py-3 text-sm font-semibold">{k.name ?? k.id}</TableCell>
      <TableCell className="py-3">
        <div className="flex items-center justify-end gap-3">
          <div className="flex flex-col items-end gap-0.5">
            <div className="flex items-center gap-2">
              {active && k.activeSession?.isMine && (
                <span className="rounded-full bg-status-success-subtle px-2 py-0.5 text-xs font-medium text-status-success-foreground">
                  {t("kestrum.cameraList.yourSession")}
                </span>
              )}
              <span className="text-sm">{t(status.key)}</span>
            </div>
            {active && startedAt && <KestrumRecordingSince startedAt={startedAt} />}
          </div>
          <span
            aria-hidden="true"
            data-tone={status.tone}
            className={cn("size-2.5 shrink-0 rounded-full", DOT[status.tone])}
          />
        </div>
      </TableCell>
    </TableRow>
  );
}
