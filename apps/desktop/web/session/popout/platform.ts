// The windows and bus a component uses: this window's shell unless a test
// hands it another window's.
import { createContext, useContext } from "react";
import { createPopoutBus, type PopoutBus } from "./popoutBus";
import { createPopoutWindows, type PopoutWindows } from "./popoutWindow";
import { globalShell, type ShellSource } from "./shell";

export interface PopoutPlatform {
  windows: PopoutWindows;
  bus: PopoutBus;
}

export const createPopoutPlatform = (source: ShellSource = globalShell): PopoutPlatform => ({
  windows: createPopoutWindows(source),
  bus: createPopoutBus(source),
});

const defaultPlatform = createPopoutPlatform();

export const PopoutPlatformContext = createContext<PopoutPlatform>(defaultPlatform);

export const usePopoutPlatform = (): PopoutPlatform => useContext(PopoutPlatformContext);
