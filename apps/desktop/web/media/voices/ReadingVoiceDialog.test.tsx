import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TooltipProvider } from "@shell/ui/tooltip";
import { ReadingVoiceDialog, type ReadingVoiceDialogProps } from "./ReadingVoiceDialog";

const VOICES = [
  { voiceId: "a", name: "Aria", description: "Warm" },
  { voiceId: "s", name: "Sam", description: "" },
];

const row = (id: string) => document.querySelector(`[data-voice-row='${id}']`) as HTMLElement;
const checkedRow = () => screen.getByRole("radio", { checked: true }).closest("[data-voice-row]") as HTMLElement;

const plays: string[] = [];
const paused: string[] = [];
let refusePlay = false;
class FakeAudio {
  paused = false;
  constructor(public src: string) {
    plays.push(src);
  }
  play() {
    return refusePlay ? Promise.reject(new Error("NotAllowedError")) : Promise.resolve();
  }
  pause() {
    this.paused = true;
    paused.push(this.src);
  }
  addEventListener() {}
}

function setup(props: Partial<ReadingVoiceDialogProps> = {}) {
  const all: ReadingVoiceDialogProps = {
    open: true,
    onClose: vi.fn(),
    onConfirm: vi.fn(),
    voices: VOICES,
    defaultVoiceId: "s",
    selectedVoiceId: null,
    displayLanguageName: "French",
    ...props,
  };
  render(
    <TooltipProvider>
      <ReadingVoiceDialog {...all} />
    </TooltipProvider>,
  );
  return all;
}

beforeEach(() => {
  plays.length = 0;
  paused.length = 0;
  refusePlay = false;
  vi.stubGlobal("Audio", FakeAudio);
});
afterEach(() => vi.unstubAllGlobals());

describe("ReadingVoiceDialog", () => {
  it("starts at the voice in effect, marks it Default, and confirms the picked voice", () => {
    const props = setup();
    expect(checkedRow()).toHaveTextContent("Sam");
    expect(checkedRow()).toHaveTextContent("Default");
    fireEvent.click(screen.getByRole("radio", { name: "Select voice: Aria" }));
    fireEvent.click(screen.getByRole("button", { name: "Use Aria" }));
    expect(props.onConfirm).toHaveBeenCalledWith("a");
    expect(props.onClose).toHaveBeenCalled();
  });

  it("disables confirm when the pending voice is not listed", () => {
    setup({ defaultVoiceId: "gone" });
    expect(screen.getByRole("button", { name: "Choose a reading voice" })).toBeDisabled();
  });

  it("plays one preview at a time and drops an answer overtaken by another request", async () => {
    const answers: ((url: string) => void)[] = [];
    setup({ onPreviewVoice: () => new Promise<string>((r) => answers.push(r)) });
    fireEvent.click(screen.getByRole("button", { name: "Preview Aria" }));
    fireEvent.click(screen.getByRole("button", { name: "Preview Sam" }));
    await act(async () => answers[0]!("http://x/aria.wav"));
    await act(async () => answers[1]!("http://x/sam.wav"));
    expect(plays).toEqual(["http://x/sam.wav"]);
    fireEvent.click(screen.getByRole("button", { name: "Stop preview of Sam" }));
    expect(screen.getByRole("button", { name: "Preview Sam" })).toBeInTheDocument();
  });

  it("a failed preview is silent", async () => {
    setup({ onPreviewVoice: () => Promise.reject(new Error("404")) });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Preview Aria" })));
    expect(plays).toEqual([]);
    expect(screen.getByRole("button", { name: "Preview Aria" })).toBeInTheDocument();
  });

  it("the Default badge sits on the stored voice when there is one", () => {
    setup({ selectedVoiceId: "a" });
    const aria = row("a");
    expect(checkedRow()).toBe(aria);
    expect(aria).toHaveTextContent("Default");
    expect(row("s")).not.toHaveTextContent("Default");
  });

  it("the X stops a playing preview", async () => {
    const props = setup({ onPreviewVoice: async () => "http://x/aria.wav" });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Preview Aria" })));
    expect(screen.getByRole("button", { name: "Stop preview of Aria" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(paused).toEqual(["http://x/aria.wav"]);
    expect(props.onClose).toHaveBeenCalled();
  });

  it.each([
    ["an application-scheme address", "cvapp://localhost/sample.wav", false],
    ["a script address", "javascript:alert(1)", false],
    ["a refused start", "http://x/aria.wav", true],
  ])("%s leaves the button idle", async (_, address, refuse) => {
    refusePlay = refuse;
    setup({ onPreviewVoice: async () => address });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Preview Aria" })));
    expect(plays).toEqual(refuse ? [address] : []);
    expect(screen.getByRole("button", { name: "Preview Aria" })).toBeInTheDocument();
  });
});
