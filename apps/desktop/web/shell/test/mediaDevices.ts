// Shared by tests: a stand-in of the web view's media devices (microphones).
import { vi } from "vitest";

export interface Mics {
  devices: { deviceId: string; label: string }[];
  reportedDefault: string;
  fail?: string;
}

export function installMics({ devices, reportedDefault, fail }: Mics) {
  const media = {
    getUserMedia: vi.fn(async () => {
      if (fail) throw Object.assign(new Error(fail), { name: fail });
      return {
        getAudioTracks: () => [{ getSettings: () => ({ deviceId: reportedDefault }) }],
        getTracks: () => [{ stop: vi.fn() }],
      };
    }),
    enumerateDevices: vi.fn(async () => [
      { kind: "audioinput", deviceId: "default", label: "Default" },
      ...devices.map((d) => ({ kind: "audioinput", ...d })),
      { kind: "audiooutput", deviceId: "spk", label: "Speakers" },
    ]),
    addEventListener: vi.fn(),
    removeEventListener: vi.fn(),
  };
  Object.defineProperty(navigator, "mediaDevices", { value: media, configurable: true });
  return media;
}
