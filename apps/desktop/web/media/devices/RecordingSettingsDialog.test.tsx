import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { RecordingSettingsDialog } from "./RecordingSettingsDialog";

const DEVICES = [
  { deviceId: "mic-a", label: "Desk" },
  { deviceId: "mic-b", label: "" },
];

describe("RecordingSettingsDialog", () => {
  it("shows its title and description, applies no unchanged choice and offers no control-bar choice without its handler", () => {
    const onDeviceChange = vi.fn();
    const onOpenChange = vi.fn();
    render(
      <RecordingSettingsDialog
        open
        onOpenChange={onOpenChange}
        devices={DEVICES}
        selectedDeviceId="mic-a"
        onDeviceChange={onDeviceChange}
      />,
    );
    expect(screen.getByText("Recording settings")).toBeInTheDocument();
    expect(screen.getByText("Select which microphone to use for this recording.")).toBeInTheDocument();
    expect(screen.getByRole("combobox", { name: "Input device" })).toHaveTextContent("Desk");
    expect(screen.queryByText("Control bar")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Apply" }));
    expect(onDeviceChange).not.toHaveBeenCalled();
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("shows the placeholder without microphones", () => {
    render(
      <RecordingSettingsDialog
        open
        onOpenChange={() => undefined}
        devices={[]}
        selectedDeviceId=""
        onDeviceChange={() => undefined}
      />,
    );
    expect(screen.getByRole("combobox", { name: "Input device" })).toHaveTextContent("No microphone found");
  });
});
