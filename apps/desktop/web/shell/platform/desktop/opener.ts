// The system's default handler for outside addresses; loaded only inside the shell.
import { invoke } from "@shell/platform/invoke";

export async function openUrl(url: string): Promise<void> {
  await invoke("plugin:opener|open_url", { url });
}
