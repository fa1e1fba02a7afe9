// The device choice screen: the list, the session title and Proceed.
import { AlertTriangleIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { Input } from "@shell/ui/input";
import { Spinner } from "@shell/ui/spinner";
import { KestrumList } from "./KestrumList";
import { kestrumBlockedPermission, kestrumUnavailability, type Kestrum } from "./kestrumsApi";

export interface KestrumStandbyCardProps {
  kestrums: Kestrum[];
  refreshDisabled: boolean;
  selectedKestrumId: string | null;
  selectedKestrum: Kestrum | null;
  streamName: string;
  streamNameLocked: boolean;
  onRefresh: () => void;
  onProceed: () => void;
  onSelectKestrum: (k: Kestrum) => void;
  onStreamNameChange: (name: string) => void;
}

export function KestrumStandbyCard(p: KestrumStandbyCardProps) {
  const { t } = useTranslation();
  const selected = p.selectedKestrum;
  const blocked = selected && selected.isOnline ? kestrumBlockedPermission(selected) : null;
  const canProceed = selected !== null && kestrumUnavailability(selected) === null;
  return (
    <div className="mx-auto flex w-full max-w-2xl flex-col gap-6">
      <h1 className="text-2xl font-bold">{t("kestrum.title")}</h1>
      <div className="flex flex-col gap-4 rounded-xl border border-border bg-card p-5 sm:p-6">
        <div className="flex items-center gap-3">
          <h2 className="flex-1 text-lg font-semibold">{t("kestrum.cameraList.heading")}</h2>
          <span role="status" aria-live="polite" className="flex items-center">
            {p.refreshDisabled && (
              <>
                <Spinner className="size-4" />
                <span className="sr-only">{t("kestrum.actions.refreshing")}</span>
              </>
            )}
          </span>
          <Button size="sm" variant="outline" disabled={p.refreshDisabled} onClick={p.onRefresh}>
            {t("kestrum.actions.refresh")}
          </Button>
        </div>
        <hr className="border-border" />
        <KestrumList
          kestrums={p.kestrums}
          loading={p.refreshDisabled}
          selectedKestrumId={p.selectedKestrumId}
          onSelect={p.onSelectKestrum}
        />
        <div className="flex flex-col gap-2">
          <label htmlFor="kestrum-session-title" className="text-xs font-semibold tracking-wide uppercase">
            {t("kestrum.sessionTitle.label")}
          </label>
          <Input
            id="kestrum-session-title"
            value={p.streamName}
            placeholder={t("kestrum.sessionTitle.placeholder")}
            disabled={p.streamNameLocked}
            onChange={(e) => p.onStreamNameChange(e.target.value)}
          />
          {p.streamNameLocked && (
            <p className="text-sm text-muted-foreground">{t("kestrum.sessionTitle.resumingExisting")}</p>
          )}
          <p className="text-sm text-muted-foreground">{t("kestrum.standbyInfo")}</p>
        </div>
      </div>
      {blocked && (
        <div
          role="alert"
          aria-live="polite"
          className="flex items-start gap-3 rounded-xl border border-status-error-border bg-status-error-subtle p-4 text-sm text-status-error-foreground"
        >
          <AlertTriangleIcon aria-hidden="true" className="mt-0.5 size-4 shrink-0" />
          <p>{t(blocked === "camera" ? "kestrum.permission.cameraBlocked" : "kestrum.permission.microphoneBlocked")}</p>
        </div>
      )}
      <Button size="lg" className="self-center rounded-full px-12" disabled={!canProceed} onClick={p.onProceed}>
        {t("kestrum.actions.proceed")}
      </Button>
    </div>
  );
}
