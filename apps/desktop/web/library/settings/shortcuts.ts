// The keyboard shortcuts the settings list. The bindings themselves live with
// the frame, the zoom keys, the session viewer, the dashboard and the lists.
import { formatHotkeyForDisplay, zoomKeyLabel, type HotkeyPlatform } from "@shell/lib/hotkeyDisplay";

export interface Shortcut {
  /** Steps of a sequence are separated by " then ". */
  keys: string;
  description: string;
  /** Under "settings." instead of the fixed English description. */
  descriptionKey?: string;
}

export interface ShortcutGroup {
  id: string;
  title: string;
  titleKey?: string;
  shortcuts: Shortcut[];
}

export function shortcutGroups(
  { noteTaker, desktop }: { noteTaker: boolean; desktop: boolean },
  platform?: HotkeyPlatform,
): ShortcutGroup[] {
  const fmt = (keys: string) => formatHotkeyForDisplay(keys, platform);
  const groups: ShortcutGroup[] = [
    {
      id: "navigation",
      title: "Navigation",
      shortcuts: [
        { keys: "G then H", description: "Go to Home" },
        ...(noteTaker
          ? []
          : [
              { keys: "G then R", description: "Go to Record" },
              { keys: "G then A", description: "Go to Archive" },
            ]),
        { keys: "G then S", description: "Open Settings" },
        { keys: "Escape", description: "Close dialog / Go back" },
      ],
    },
  ];
  if (desktop)
    groups.push({
      id: "display",
      title: "Display",
      titleKey: "settings.shortcutsDisplay",
      shortcuts: [
        { keys: zoomKeyLabel("+", platform), description: "Zoom in", descriptionKey: "settings.shortcutZoomIn" },
        { keys: zoomKeyLabel("-", platform), description: "Zoom out", descriptionKey: "settings.shortcutZoomOut" },
        { keys: fmt("Mod+0"), description: "Reset zoom", descriptionKey: "settings.shortcutZoomReset" },
      ],
    });
  if (!noteTaker)
    groups.push(
      {
        id: "dashboard",
        title: "Dashboard",
        shortcuts: [
          { keys: fmt("/"), description: "Focus search" },
          { keys: fmt("Mod+K"), description: "Focus search" },
        ],
      },
      {
        id: "session-viewer",
        title: "Session Viewer",
        shortcuts: [
          { keys: "K", description: "Play / Pause" },
          { keys: "J", description: "Skip back 10s" },
          { keys: "L", description: "Skip forward 10s" },
          { keys: "M", description: "Mute / Unmute" },
          { keys: fmt("Mod+;"), description: "Toggle Moving Audio Toolbar" },
          { keys: fmt("Mod+↑ ↓ ← →"), description: "Move Audio Toolbar" },
          { keys: "↑ ↓ ← →", description: "Move Audio Toolbar (when active)" },
          { keys: "Escape", description: "Stop Moving Audio Toolbar" },
          { keys: fmt("Mod+\\"), description: "Focus Text Selection Toolbar" },
        ],
      },
    );
  groups.push({
    id: "tables",
    title: "Tables",
    shortcuts: [
      { keys: "Tab", description: "Move between rows" },
      { keys: "Enter", description: "Open item" },
      { keys: "Space", description: "Select / Deselect" },
      { keys: "→", description: "Enter row controls" },
      { keys: "← / Escape", description: "Exit row controls" },
    ],
  });
  return groups;
}
