// The camera and microphone choice under the live preview.
import { useId } from "react";
import { useTranslation } from "@shell/i18n";
import { Label } from "@shell/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@shell/ui/select";
import type { Kestrum, KestrumDevice } from "./kestrumsApi";

export interface KestrumDevicePickersProps {
  kestrum: Kestrum | null;
  selectedCameraDeviceId: string | null;
  selectedMicrophoneDeviceId: string | null;
  disabled: boolean;
  onCameraChange: (id: string) => void;
  onMicrophoneChange: (id: string) => void;
}

export function KestrumDevicePickers(p: KestrumDevicePickersProps) {
  const { t } = useTranslation();
  return (
    <div className="grid gap-4 sm:grid-cols-2">
      <DevicePicker
        label={t("kestrum.devices.cameraLabel")}
        placeholder={t("kestrum.devices.cameraPlaceholder")}
        empty={t("kestrum.devices.cameraEmpty")}
        devices={p.kestrum?.cameras ?? []}
        value={p.selectedCameraDeviceId}
        disabled={p.disabled}
        onChange={p.onCameraChange}
      />
      <DevicePicker
        label={t("kestrum.devices.microphoneLabel")}
        placeholder={t("kestrum.devices.microphonePlaceholder")}
        empty={t("kestrum.devices.microphoneEmpty")}
        devices={p.kestrum?.microphones ?? []}
        value={p.selectedMicrophoneDeviceId}
        disabled={p.disabled}
        onChange={p.onMicrophoneChange}
      />
    </div>
  );
}

function DevicePicker(p: {
  label: string;
  placeholder: string;
  empty: string;
  devices: KestrumDevice[];
  value: string | null;
  disabled: boolean;
  onChange: (id: string) => void;
}) {
  const id = useId();
  const none = p.devices.length === 0;
  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor={id}>{p.label}</Label>
      {/* An empty value shows the placeholder; Radix needs "" rather than undefined to clear it. */}
      <Select value={p.value ?? ""} onValueChange={p.onChange} disabled={p.disabled || none}>
        <SelectTrigger id={id}>
          <SelectValue placeholder={none ? p.empty : p.placeholder} />
        </SelectTrigger>
        <SelectContent>
          {p.devices.map((d) => (
            <SelectItem key={d.id} value={d.id}>
              {d.name}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </div>
  );
}
