// The microphone list's pure rules and the stored choice.
import type { TFunction } from "i18next";
import { createLogger } from "@shell/lib/logger";

const log = createLogger("preferredInputDevice");

export const PREFERRED_INPUT_DEVICE_KEY = "cv-preferred-input-device-id";

export interface AudioInputDevice {
  deviceId: string;
  label: string;
}

const PSEUDO_DEVICE_IDS = new Set(["default", "communications"]);

export function isRealInputDeviceId(id: string | null | undefined): id is string {
  return typeof id === "string" && id !== "" && !PSEUDO_DEVICE_IDS.has(id);
}

/** The preferred id when listed, else the fallback when listed, else the first device, else "". */
export function pickInputDevice(
  devices: readonly AudioInputDevice[],
  preferredId: string | null,
  fallbackId: string | null,
): string {
  if (preferredId && devices.some((d) => d.deviceId === preferredId)) return preferredId;
  if (fallbackId && devices.some((d) => d.deviceId === fallbackId)) return fallbackId;
  return devices[0]?.deviceId ?? "";
}

/**
 * Whether a session that opened on the web view's default microphone must be
 * moved to the selected one: only a real default that equals the selection
 * proves it is already in use.
 */
export function needsInputDeviceSwitch(selectedId: string, reportedDefaultId: string): boolean {
  if (selectedId === "") return false;
  if (!isRealInputDeviceId(reportedDefaultId)) return true;
  return reportedDefaultId !== selectedId;
}

export function microphoneLabel(device: AudioInputDevice, t: TFunction): string {
  if (device.label) return device.label;
  return t("recording.unnamedMicrophone", { id: device.deviceId.slice(0, 8) });
}

export function readPreferredInputDevice(): string | null {
  try {
    return localStorage.getItem(PREFERRED_INPUT_DEVICE_KEY);
  } catch (error) {
    log.warn("localStorage unavailable", error);
    return null;
  }
}

export function savePreferredInputDevice(id: string): void {
  try {
    localStorage.setItem(PREFERRED_INPUT_DEVICE_KEY, id);
  } catch (error) {
    log.warn("localStorage unavailable", error);
  }
}

/** Whether an explicit switch away from the web view's default microphone is needed. */
export const differsFromDefaultInput = needsInputDeviceSwitch;
export const inputDeviceLabel = microphoneLabel;
