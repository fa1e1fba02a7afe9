// The recording settings: system sound, microphone and its device, and the
// picture quality with the size an hour would take. Locked while recording.
import { useEffect, useId, useState } from "react";
import { LockIcon, SettingsIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Switch } from "@shell/ui/switch";
import { FormDialog } from "@shell/feedback/FormDialog";
import type { useAudioInputDevices } from "../../media/devices/useAudioInputDevices";
import {
  RECORDING_QUALITIES,
  estimateBytesPerHour,
  formatByteSize,
  screenPixelSize,
  type RecordingQuality,
} from "./capturePresets";
import { useScreenPage, useScreenPageStore } from "./screenPageStore";

interface PendingSettings {
  systemAudio: boolean;
  micOn: boolean;
  deviceId: string;
  quality: RecordingQuality;
}

/** The settings dialog of the view, reading and applying the page's choices. */
export function ScreenSettingsDialog({
  devices,
  quality,
  onQualityChange,
}: {
  devices: ReturnType<typeof useAudioInputDevices>;
  quality: RecordingQuality;
  onQualityChange(quality: RecordingQuality): void;
}) {
  const { i18n } = useTranslation();
  const store = useScreenPageStore();
  const open = useScreenPage((s) => s.settingsOpen);
  const locked = useScreenPage((s) => s.state !== "idle");
  const systemAudio = useScreenPage((s) => s.systemAudio);
  const micOn = useScreenPage((s) => s.micOn);
  return (
    <SettingsDialog
      open={open}
      onOpenChange={(settingsOpen) => store.getState().set({ settingsOpen })}
      locked={locked}
      language={i18n.language}
      systemAudio={systemAudio}
      micOn={micOn}
      quality={quality}
      devices={devices}
      onApply={(next) => {
        store.getState().set({ systemAudio: next.systemAudio, micOn: next.micOn, settingsOpen: false });
        if (next.deviceId !== devices.selectedDeviceId) devices.selectDevice(next.deviceId);
        if (next.quality !== quality) onQualityChange(next.quality);
      }}
    />
  );
}

function SettingsDialog(props: {
  open: boolean;
  onOpenChange(open: boolean): void;
  locked: boolean;
  language: string;
  systemAudio: boolean;
  micOn: boolean;
  quality: RecordingQuality;
  devices: ReturnType<typeof useAudioInputDevices>;
  onApply(next: PendingSettings): void;
}) {
  const { t } = useTranslation();
  const current: PendingSettings = {
    systemAudio: props.systemAudio,
    micOn: props.micOn,
    deviceId: props.devices.selectedDeviceId,
    quality: props.quality,
  };
  const [pending, setPending] = useState(current);
  const [pixels, setPixels] = useState(screenPixelSize);
  useEffect(() => {
    if (!props.open) return;
    setPending(current);
    setPixels(screenPixelSize());
    const resize = () => setPixels(screenPixelSize());
    window.addEventListener("resize", resize);
    return () => window.removeEventListener("resize", resize);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- Copied once per opening.
  }, [props.open]);
  const changed = (Object.keys(current) as (keyof PendingSettings)[]).some((k) => current[k] !== pending[k]);
  const lock = props.locked ? <LockIcon className="size-3" aria-hidden /> : null;
  const name = useId();
  return (
    <FormDialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      icon={SettingsIcon}
      title={t("recording.recordingSettings")}
      description={t("recording.configureAudioDescription")}
      submitLabel={t("common.apply")}
      submitDisabled={props.locked || !changed}
      submitDisabledReason={props.locked ? t("recording.settingsLockedWhileRecording") : undefined}
      onSubmit={(e) => {
        e.preventDefault();
        if (!props.locked && changed) props.onApply(pending);
      }}
    >
      {props.locked ? (
        <p className="text-muted-foreground text-sm">{t("recording.settingsLockedWhileRecording")}</p>
      ) : null}
      <label className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-1">
          {lock}
          {t("session.systemAudio")}
        </span>
        <Switch
          disabled={props.locked}
          checked={pending.systemAudio}
          onCheckedChange={(v) => setPending({ ...pending, systemAudio: v })}
        />
      </label>
      <label className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-1">
          {lock}
          {t("session.microphone")}
        </span>
        <Switch
          disabled={props.locked}
          checked={pending.micOn}
          onCheckedChange={(v) => setPending({ ...pending, micOn: v })}
        />
      </label>
      {pending.micOn && props.devices.devices.length > 0 ? (
        <label className="flex flex-col gap-1">
          <span>{t("recording.inputDevice")}</span>
          <select
            className="rounded border px-2 py-1"
            disabled={props.locked}
            value={pending.deviceId}
            onChange={(e) => setPending({ ...pending, deviceId: e.target.value })}
          >
            {props.devices.devices.map((d) => (
              <option key={d.deviceId} value={d.deviceId}>
                {d.label || t("recording.unnamedMicrophone", { id: d.deviceId.slice(0, 8) })}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      <fieldset className="flex flex-col gap-2" disabled={props.locked}>
        <legend className="flex items-center gap-1 font-medium">
          {lock}
          {t("recording.qualityLegend")}
        </legend>
        {RECORDING_QUALITIES.map((q) => {
          const key = q === "smaller" ? "Smaller" : q === "balanced" ? "Balanced" : "Sharper";
          const size = formatByteSize(
            estimateBytesPerHour({
              ...pixels,
              quality: q,
              systemAudio: pending.systemAudio,
              microphone: pending.micOn,
            }),
            props.language,
          );
          return (
            <label key={q} className="flex items-start gap-2">
              <input
                type="radio"
                name={name}
                value={q}
                checked={pending.quality === q}
                onChange={() => setPending({ ...pending, quality: q })}
              />
              <span className="flex flex-col">
                <span>{t(`recording.quality${key}`)}</span>
                <span className="text-muted-foreground text-xs">{t(`recording.quality${key}Description`)}</span>
                <span className="text-muted-foreground text-xs">{t("recording.qualityEstimate", { size })}</span>
              </span>
            </label>
          );
        })}
        <p className="text-muted-foreground text-xs">{t("recording.qualityDescription")}</p>
      </fieldset>
    </FormDialog>
  );
}
