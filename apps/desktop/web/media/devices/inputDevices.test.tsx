import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { i18n } from "@shell/i18n";
import { installMics } from "@shell/test/mediaDevices";
import { isRealInputDeviceId, microphoneLabel, needsInputDeviceSwitch, pickInputDevice } from "./inputDevices";
import { useAudioInputDevices } from "./useAudioInputDevices";

describe("microphone rules", () => {
  it.each<[string, string, boolean]>([
    ["", "mic-a", false],
    ["", "", false],
    ["mic-a", "", true],
    ["mic-a", "default", true],
    ["mic-a", "communications", true],
    ["mic-a", "mic-b", true],
    ["mic-a", "mic-a", false],
  ])("needsInputDeviceSwitch(%j, %j) is %s", (selected, reported, expected) => {
    expect(needsInputDeviceSwitch(selected, reported)).toBe(expected);
  });

  it("real ids, the pick order and the label of an unnamed microphone", () => {
    expect(["", "default", "communications", "x"].map(isRealInputDeviceId)).toEqual([false, false, false, true]);
    const list = [
      { deviceId: "a", label: "A" },
      { deviceId: "b", label: "" },
    ];
    expect(pickInputDevice(list, "b", "a")).toBe("b");
    expect(pickInputDevice(list, "gone", "a")).toBe("a");
    expect(pickInputDevice(list, null, "gone")).toBe("a");
    expect(pickInputDevice([], "a", "b")).toBe("");
    expect(microphoneLabel(list[0]!, i18n.t)).toBe("A");
    expect(microphoneLabel({ deviceId: "0123456789abcdef", label: "" }, i18n.t)).toBe("Microphone 01234567");
  });
});

describe("useAudioInputDevices", () => {
  it("asks once, drops pseudo-devices, prefers the stored choice and keeps a listed choice after a change", async () => {
    localStorage.setItem("cv-preferred-input-device-id", "mic-b");
    const media = installMics({
      devices: [
        { deviceId: "mic-a", label: "A" },
        { deviceId: "mic-b", label: "B" },
      ],
      reportedDefault: "mic-a",
    });
    const { result } = renderHook(() => useAudioInputDevices());
    await act(async () => undefined);
    expect(result.current.status).toBe("ready");
    expect(result.current.devices.map((d) => d.deviceId)).toEqual(["mic-a", "mic-b"]);
    expect(result.current.selectedDeviceId).toBe("mic-b");
    expect(result.current.reportedDefaultDeviceId).toBe("mic-a");
    act(() => result.current.selectDevice("mic-a"));
    expect(localStorage.getItem("cv-preferred-input-device-id")).toBe("mic-a");
    const onChange = media.addEventListener.mock.calls.find(([name]) => name === "devicechange")![1] as () => void;
    media.enumerateDevices.mockResolvedValueOnce([{ kind: "audioinput", deviceId: "mic-a", label: "A" }] as never);
    await act(async () => onChange());
    expect(result.current.devices).toHaveLength(1);
    expect(result.current.selectedDeviceId).toBe("mic-a");
    expect(media.getUserMedia).toHaveBeenCalledTimes(1);
    localStorage.clear();
  });

  it.each([
    ["NotAllowedError", "unavailable"],
    ["NotFoundError", "ready"],
  ])("a refusal named %s gives %s with no devices", async (name, status) => {
    installMics({ devices: [], reportedDefault: "", fail: name });
    const { result } = renderHook(() => useAudioInputDevices());
    await act(async () => undefined);
    expect(result.current.status).toBe(status);
    expect(result.current.devices).toEqual([]);
  });

  it("is unavailable without media devices and lists nothing while disabled", async () => {
    Object.defineProperty(navigator, "mediaDevices", { value: undefined, configurable: true });
    const { result } = renderHook(() => useAudioInputDevices());
    await act(async () => undefined);
    expect(result.current.status).toBe("unavailable");
    const media = installMics({ devices: [{ deviceId: "mic-a", label: "A" }], reportedDefault: "" });
    const disabled = renderHook(() => useAudioInputDevices({ enabled: false }));
    await act(async () => undefined);
    expect(disabled.result.current.status).toBe("loading");
    expect(media.getUserMedia).not.toHaveBeenCalled();
    vi.restoreAllMocks();
  });
});

describe("the microphone choice", () => {
  const mics = (...ids: string[]) => ids.map((id) => ({ kind: "audioinput", deviceId: id, label: id.toUpperCase() }));

  it.each<[string, string[], string | null, string, string]>([
    ["only pseudo devices", ["default", "communications"], null, "mic-a", ""],
    ["the saved id is gone: the reported default", ["mic-a", "mic-b"], "gone", "mic-b", "mic-b"],
    ["saved and reported default gone: the first", ["mic-a", "mic-b"], "gone", "gone-too", "mic-a"],
    ["the saved id listed", ["mic-a", "mic-b"], "mic-b", "mic-a", "mic-b"],
  ])("%s", async (_name, ids, saved, reported, selected) => {
    if (saved) localStorage.setItem("cv-preferred-input-device-id", saved);
    const media = installMics({ devices: [], reportedDefault: reported });
    media.enumerateDevices.mockResolvedValue(mics(...ids) as never);
    const { result } = renderHook(() => useAudioInputDevices());
    await act(async () => undefined);
    expect(result.current.status).toBe("ready");
    expect(result.current.devices.map((d) => d.deviceId)).toEqual(ids.filter((id) => id.startsWith("mic")));
    expect(result.current.selectedDeviceId).toBe(selected);
    localStorage.clear();
  });

  it.each<[string, string | null, string]>([
    ["back to the saved id", "mic-c", "mic-c"],
    ["else the first, never the reported default", null, "mic-b"],
  ])("unplugging the selected microphone while idle falls %s", async (_name, saved, expected) => {
    const media = installMics({ devices: [], reportedDefault: "mic-c" });
    media.enumerateDevices.mockResolvedValue(mics("mic-a", "mic-b", "mic-c") as never);
    const { result } = renderHook(() => useAudioInputDevices());
    await act(async () => undefined);
    act(() => result.current.selectDevice("mic-a"));
    if (saved) localStorage.setItem("cv-preferred-input-device-id", saved);
    else localStorage.removeItem("cv-preferred-input-device-id");
    media.enumerateDevices.mockResolvedValue(mics("mic-b", "mic-c") as never);
    const onChange = media.addEventListener.mock.calls.find(([name]) => name === "devicechange")![1] as () => void;
    await act(async () => onChange());
    expect(result.current.selectedDeviceId).toBe(expected);
    localStorage.clear();
  });

  it("drops an enumeration overtaken by a newer one", async () => {
    const media = installMics({ devices: [], reportedDefault: "" });
    media.enumerateDevices.mockResolvedValue(mics("mic-a") as never);
    const { result } = renderHook(() => useAudioInputDevices());
    await act(async () => undefined);
    let releaseOld!: (v: unknown) => void;
    media.enumerateDevices
      .mockImplementationOnce(() => new Promise((r) => (releaseOld = r)) as never)
      .mockResolvedValueOnce(mics("mic-new") as never);
    const onChange = media.addEventListener.mock.calls.find(([name]) => name === "devicechange")![1] as () => void;
    await act(async () => {
      onChange();
      onChange();
    });
    await act(async () => releaseOld(mics("mic-stale")));
    expect(result.current.devices.map((d) => d.deviceId)).toEqual(["mic-new"]);
  });
});
