// The microphone choice of a recording (and of the study assistant), applied on submit.
import { useEffect, useId, useState } from "react";
import { InfoIcon, MicIcon } from "lucide-react";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { useTranslation } from "@shell/i18n";
import { Button } from "@shell/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@shell/ui/dialog";
import { Label } from "@shell/ui/label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@shell/ui/select";
import { type AudioInputDevice, microphoneLabel } from "./inputDevices";

export interface RecordingSettingsDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  devices: readonly AudioInputDevice[];
  selectedDeviceId: string;
  onDeviceChange(deviceId: string): void;
  deviceChangeDisabled?: boolean;
  toolbarDocked?: boolean;
  onToolbarDockedChange?(docked: boolean): void;
}

/** The options of a microphone select, each named by `microphoneLabel`. */
export function MicrophoneSelectContent({ devices }: { devices: readonly AudioInputDevice[] }) {
  const { t } = useTranslation();
  return (
    <SelectContent>
      {devices.map((d) => (
        <SelectItem key={d.deviceId} value={d.deviceId}>
          {microphoneLabel(d, t)}
        </SelectItem>
      ))}
    </SelectContent>
  );
}

export function RecordingSettingsDialog({
  open,
  onOpenChange,
  devices,
  selectedDeviceId,
  onDeviceChange,
  deviceChangeDisabled = false,
  toolbarDocked = false,
  onToolbarDockedChange,
}: RecordingSettingsDialogProps) {
  const { t } = useTranslation();
  const selectId = useId();
  const [pending, setPending] = useState(selectedDeviceId);
  useEffect(() => {
    if (open) setPending(selectedDeviceId);
  }, [open, selectedDeviceId]);

  const submit = (event: React.FormEvent) => {
    event.preventDefault();
    if (!deviceChangeDisabled && pending !== selectedDeviceId) onDeviceChange(pending);
    onOpenChange(false);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <form onSubmit={submit} className="flex flex-col gap-5">
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2 text-xl">
              <MicIcon className="size-5 text-primary" aria-hidden="true" />
              {t("recording.recordingSettings")}
            </DialogTitle>
            <DialogDescription>{t("recording.selectMicrophoneDescription")}</DialogDescription>
          </DialogHeader>
          <div className="flex flex-col gap-2">
            <div className="flex items-center gap-1">
              <Label htmlFor={selectId}>{t("recording.inputDevice")}</Label>
              {deviceChangeDisabled ? (
                <Popover>
                  <PopoverTrigger>
                    <Button type="button" variant="ghost" size="icon-xs" aria-label={t("recording.whyDisabled")}>
                      <InfoIcon aria-hidden="true" />
                    </Button>
                  </PopoverTrigger>
                  <PopoverContent className="max-w-xs text-sm">
                    You can’t switch microphones during an active recording — it would interrupt the audio stream. Stop
                    or discard the recording first.
                  </PopoverContent>
                </Popover>
              ) : null}
            </div>
            <Select
              value={pending || undefined}
              onValueChange={setPending}
              disabled={deviceChangeDisabled || devices.length === 0}
            >
              <SelectTrigger id={selectId} aria-label={t("recording.inputDevice")}>
                <SelectValue placeholder={t("recording.noMicrophoneFound")} />
              </SelectTrigger>
              <MicrophoneSelectContent devices={devices} />
            </Select>
          </div>
          {onToolbarDockedChange ? (
            <fieldset className="flex flex-col gap-2">
              <legend className="text-xs font-medium">{t("recording.controlBar")}</legend>
              <p className="text-xs text-muted-foreground">{t("recording.controlBarDescription")}</p>
              {[false, true].map((docked) => (
                <label key={String(docked)} className="flex items-center gap-2 text-sm">
                  <input
                    type="radio"
                    name="control-bar"
                    checked={toolbarDocked === docked}
                    onChange={() => onToolbarDockedChange(docked)}
                  />
                  {t(docked ? "recording.controlBarDocked" : "recording.controlBarFloating")}
                </label>
              ))}
            </fieldset>
          ) : null}
          <DialogFooter>
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              {t("common.cancel")}
            </Button>
            <Button type="submit">{t("common.apply")}</Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
