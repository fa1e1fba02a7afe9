// What the viewer needs of the controller of its panel windows. Until panels
// can move into windows of their own, the controller pops nothing out.
export interface PopoutController {
  poppedPanelIds: readonly string[];
  /** Whether tiles offer a separate-window button at all. */
  canPopOut: boolean;
  onPopOut(panelId: string): void;
  onBringBack(panelId: string): void;
  onFocusPopout(panelId: string): void;
}

export const NO_POPOUTS: PopoutController = {
  poppedPanelIds: [],
  canPopOut: false,
  onPopOut: () => undefined,
  onBringBack: () => undefined,
  onFocusPopout: () => undefined,
};
