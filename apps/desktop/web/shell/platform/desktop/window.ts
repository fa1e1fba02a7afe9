// Window controls of the desktop shell; loaded only inside the shell.
import { z } from "zod";
import { invoke } from "@shell/platform/invoke";

const booleanAnswer = z.boolean();

export async function minimize(): Promise<void> {
  await invoke("plugin:window|minimize");
}

export async function toggleMaximize(): Promise<void> {
  await invoke("plugin:window|toggle_maximize");
}

export async function close(): Promise<void> {
  await invoke("plugin:window|close");
}

export async function isDecorated(): Promise<boolean> {
  return booleanAnswer.parse(await invoke("plugin:window|is_decorated"));
}

export async function isMaximized(): Promise<boolean> {
  return booleanAnswer.parse(await invoke("plugin:window|is_maximized"));
}

/**
 * The web view fills its window, so the page's own resize event is the
 * window's resize.
 */
export function onResized(callback: () => void): () => void {
  const handler = () => callback();
  window.addEventListener("resize", handler);
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    window.removeEventListener("resize", handler);
  };
}
