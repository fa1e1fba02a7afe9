export {
  DRAG_THRESHOLD_PX,
  NUDGE_STEP_PX,
  nudgedPosition,
  useDraggableToolbar,
  type DraggableToolbar,
  type NudgeDirection,
  type ToolbarPosition,
} from "./useDraggableToolbar";
export {
  isTyping,
  ToolbarNudgeControl,
  useToolbarNudge,
  type ToolbarNudge,
  type ToolbarNudgeOptions,
} from "./ToolbarNudge";
export { FloatingToolbar, toolbarPlacementStyle } from "./FloatingToolbar";
