import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n } from "@shell/i18n";
import { resolveDateFormat } from "@shell/preferences/dateFormats";
import { CustomisationTab, type ReadingVoiceList } from "./CustomisationTab";
import { settingsProps, stubViewport } from "./test/settingsProps";

const checkedRow = () => screen.getByRole("radio", { checked: true }).closest("[data-voice-row]") as HTMLElement;

const plays: string[] = [];
class FakeAudio {
  constructor(public src: string) {
    plays.push(src);
  }
  play() {
    return Promise.resolve();
  }
  pause() {}
  addEventListener() {}
}

const VOICES: ReadingVoiceList = {
  voices: [
    { voiceId: "default", name: "Original audio", description: "The recording's own voice" },
    { voiceId: "aria", name: "Aria", description: "Calm and clear" },
  ],
  defaultVoiceId: "default",
};

const originalMatchMedia = window.matchMedia;
beforeEach(() => {
  plays.length = 0;
  vi.stubGlobal("Audio", FakeAudio);
});
afterEach(async () => {
  vi.unstubAllGlobals();
  window.matchMedia = originalMatchMedia;
  localStorage.clear();
  document.documentElement.classList.remove("dark");
  await act(() => i18n.changeLanguage("en-US"));
});

const tab = (overrides: Parameters<typeof settingsProps>[0] = {}) => <CustomisationTab {...settingsProps(overrides)} />;

describe("customisation tab", () => {
  it("on the web has no App Zoom row and, without a loader, no reading voice", () => {
    stubViewport(1280);
    render(tab());
    expect(screen.queryByRole("combobox", { name: "App zoom" })).toBeNull();
    expect(screen.queryByText("Reading Voice")).toBeNull();
    expect(screen.getByRole("combobox", { name: "Display language" })).toBeInTheDocument();
  });

  it("theme buttons apply at once; the device is followed only while System is chosen and the tab shows", () => {
    const device = stubViewport(1280, false);
    const view = render(tab());
    expect(screen.getByRole("button", { name: /^System / })).toHaveAttribute("aria-pressed", "true");
    expect(device.listeners.size).toBe(1);
    act(() => device.setDark(true));
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: /^Light / }));
    expect(document.documentElement.classList.contains("dark")).toBe(false);
    expect(localStorage.getItem("cv-theme")).toBe("light");
    expect(device.listeners.size).toBe(0);
    fireEvent.click(screen.getByRole("button", { name: /^System / }));
    expect(device.listeners.size).toBe(1);
    view.unmount();
    expect(device.listeners.size).toBe(0);
  });

  it.each([
    ["US", null, "MM/DD/YYYY"],
    ["OTHER", "nb-NO", "YYYY-MM-DD"],
    ["OTHER", "en-AU", "DD/MM/YYYY"],
    [null, "fr-CA", "YYYY-MM-DD"],
  ])("Automatic for a user in %s on a %s device shows %s", (location, deviceLocale, shown) => {
    stubViewport(1280);
    const resolved = resolveDateFormat("auto", { location, deviceLocale });
    expect(resolved).toBe(shown);
    render(tab({ dateFormat: "auto", resolvedDateFormat: resolved }));
    expect(screen.getByRole("combobox", { name: "Date format" })).toHaveTextContent(`Automatic${shown}`);
  });

  it("a language choice goes to the host, then the texts switch", async () => {
    stubViewport(1280);
    const user = userEvent.setup({ delay: null });
    const order: string[] = [];
    const onDisplayLanguageChange = vi.fn((code: string) => order.push(`host ${code} while ${i18n.language}`));
    render(tab({ onDisplayLanguageChange }));
    await user.click(screen.getByRole("combobox", { name: "Display language" }));
    await user.click(await screen.findByRole("option", { name: /French \(Canada\)/ }));
    expect(order).toEqual(["host fr-CA while en-US"]);
    await waitFor(() => expect(i18n.language).toBe("fr-CA"));
  });

  it("text size and bullet style go to the host", async () => {
    stubViewport(1280);
    const user = userEvent.setup({ delay: null });
    const onTextSizeChange = vi.fn();
    const onBulletStyleChange = vi.fn();
    render(tab({ onTextSizeChange, onBulletStyleChange }));
    await user.click(screen.getByRole("combobox", { name: "Text size" }));
    await user.click(await screen.findByRole("option", { name: "Extra large" }));
    await user.click(screen.getByRole("combobox", { name: "Bullet point style" }));
    await user.click(await screen.findByRole("option", { name: /Dash/ }));
    expect(onTextSizeChange).toHaveBeenCalledWith("x-large");
    expect(onBulletStyleChange).toHaveBeenCalledWith("dash");
  });
});

describe("reading voice card", () => {
  beforeEach(() => stubViewport(1280));

  it("a loader replaced while it runs has its answer dropped", async () => {
    let answerFirst: (list: ReadingVoiceList) => void = () => {};
    const first = () => new Promise<ReadingVoiceList>((r) => (answerFirst = r));
    const second = async (): Promise<ReadingVoiceList> => ({
      voices: [{ voiceId: "sam", name: "Sam" }],
      defaultVoiceId: "sam",
    });
    const view = render(tab({ onGetReadingVoices: first }));
    view.rerender(tab({ onGetReadingVoices: second }));
    await waitFor(() => expect(screen.getByTestId("reading-voice-name")).toHaveTextContent("Sam"));
    await act(async () => answerFirst(VOICES));
    expect(screen.getByTestId("reading-voice-name")).toHaveTextContent("Sam");
  });

  it("a failing list keeps the previous one", async () => {
    const view = render(tab({ onGetReadingVoices: async () => VOICES, readingVoiceId: "aria" }));
    await waitFor(() => expect(screen.getByTestId("reading-voice-name")).toHaveTextContent("Aria"));
    await act(async () =>
      view.rerender(tab({ onGetReadingVoices: () => Promise.reject(new Error("503")), readingVoiceId: "aria" })),
    );
    expect(screen.getByTestId("reading-voice-name")).toHaveTextContent("Aria");
  });

  it("previews the chosen voice, but not the default one; an unknown stored voice shows Default voice", async () => {
    const onPreviewVoice = vi.fn(async (id: string) => `http://127.0.0.1/${id}.wav`);
    const load = async () => VOICES;
    const view = render(tab({ onGetReadingVoices: load, onPreviewVoice }));
    const preview = () => screen.getByRole("button", { name: "Preview voice" });
    await waitFor(() => expect(preview()).toBeEnabled());
    expect(screen.getByTestId("reading-voice-card")).toHaveTextContent("Default for English (US)");
    await act(async () => fireEvent.click(preview()));
    expect(onPreviewVoice).not.toHaveBeenCalled();

    view.rerender(tab({ onGetReadingVoices: load, onPreviewVoice, readingVoiceId: "aria" }));
    await act(async () => fireEvent.click(preview()));
    expect(onPreviewVoice).toHaveBeenCalledWith("aria");
    expect(plays).toEqual(["http://127.0.0.1/aria.wav"]);

    view.rerender(tab({ onGetReadingVoices: load, onPreviewVoice, readingVoiceId: "gone" }));
    expect(screen.getByTestId("reading-voice-name")).toHaveTextContent("Default voice");
  });

  it("Change voice opens the picker on the stored voice; confirming reports the choice", async () => {
    const onReadingVoiceChange = vi.fn();
    render(tab({ onGetReadingVoices: async () => VOICES, onReadingVoiceChange, displayLanguage: "fr-FR" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Preview voice" })).toBeEnabled());
    fireEvent.click(screen.getByRole("button", { name: "Change voice" }));
    expect(await screen.findByText("Voices available in French")).toBeInTheDocument();
    expect(checkedRow()).toHaveTextContent("Original audio");
    fireEvent.click(screen.getByRole("radio", { name: "Select voice: Aria" }));
    fireEvent.click(screen.getByRole("button", { name: "Use Aria" }));
    expect(onReadingVoiceChange).toHaveBeenCalledWith("aria");
  });
});
