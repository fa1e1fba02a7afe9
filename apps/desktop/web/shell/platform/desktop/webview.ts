// Web-view settings of the desktop shell; loaded only inside the shell.
import { invoke } from "@shell/platform/invoke";

export async function setZoom(factor: number): Promise<void> {
  await invoke("plugin:webview|set_webview_zoom", { value: factor });
}
