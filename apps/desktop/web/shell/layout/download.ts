// Where the web page offers the desktop program for download.
import { readEnv } from "@shell/config/buildEnv";

export type DownloadPlatform = "windows" | "macos";

export const DOWNLOAD_HOST = (readEnv("VITE_DOWNLOAD_HOST_URL") || "https://download.corvane.com").replace(/\/+$/, "");

export const DOWNLOAD_LINKS: Readonly<Record<DownloadPlatform, string>> = {
  windows: `${DOWNLOAD_HOST}/download/windows/Corvane-Setup.exe`,
  macos: `${DOWNLOAD_HOST}/download/macos/Corvane.dmg`,
};

export function detectDownloadPlatform(
  userAgent: string,
  platform: string,
  maxTouchPoints: number,
): DownloadPlatform | null {
  const text = `${platform} ${userAgent}`;
  if (/iPhone|iPod|Android/i.test(text)) return null;
  if (text.includes("Mac")) return maxTouchPoints <= 1 ? "macos" : null;
  if (text.includes("Win")) return "windows";
  return null;
}

export function desktopDownloadUrl(
  nav: Pick<Navigator, "userAgent" | "platform" | "maxTouchPoints"> | undefined = typeof navigator === "undefined"
    ? undefined
    : navigator,
): string | null {
  if (!nav) return null;
  const platform = detectDownloadPlatform(nav.userAgent ?? "", nav.platform ?? "", nav.maxTouchPoints ?? 0);
  return platform ? DOWNLOAD_LINKS[platform] : null;
}
