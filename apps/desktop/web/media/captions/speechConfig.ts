// Where the realtime speech-to-text service is. The token travels in the
// address, so only a secure socket leaves this machine.
import { buildEnv, readEnv, type EnvRecord } from "@shell/config/buildEnv";

export const SPEECH_TO_TEXT_URL_ENV = "VITE_SPEECH_TO_TEXT_URL";
export const DEFAULT_SPEECH_TO_TEXT_URL = "wss://api.elevenlabs.io";
export const SCRIBE_REALTIME_PATH = "/v1/speech-to-text/realtime";

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost", "[::1]", "::1"]);

/** The checked base address; throws for anything but wss, or ws on the loopback. */
export function speechToTextBaseUrl(env: EnvRecord = buildEnv): string {
  const raw = (readEnv(SPEECH_TO_TEXT_URL_ENV, env) ?? "").trim() || DEFAULT_SPEECH_TO_TEXT_URL;
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    throw new Error(`${SPEECH_TO_TEXT_URL_ENV} is not an address`);
  }
  const secure = url.protocol === "wss:";
  const loopback = url.protocol === "ws:" && LOOPBACK_HOSTS.has(url.hostname);
  if (!secure && !loopback) {
    throw new Error(`${SPEECH_TO_TEXT_URL_ENV} must be a wss:// address (ws:// only on this machine)`);
  }
  if (url.search || url.hash || url.username || url.password) {
    throw new Error(`${SPEECH_TO_TEXT_URL_ENV} must not carry a query, fragment or credentials`);
  }
  return `${url.protocol}//${url.host}${url.pathname.replace(/\/+$/, "")}`;
}
