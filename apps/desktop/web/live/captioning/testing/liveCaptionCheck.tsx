// A page of the test build only: the real speech client and controller on
// the browser's microphone, against the speech stand-in.
import "@shell/theme/index.css";
import { StrictMode, useEffect, useMemo } from "react";
import { createRoot } from "react-dom/client";
import { loadWholeFallback } from "@shell/i18n";
import { Toaster } from "@shell/feedback/Toaster";
import {
  RealtimeScribeClient,
  browserScribeEnvironment,
  type ScribeEnvironment,
} from "../../../media/captions/RealtimeScribe";
import { speechToTextBaseUrl } from "../../../media/captions/speechConfig";
import { useLiveCaptioning } from "../../../media/captions/useLiveCaptioning";

// #api=<API base>&bearer=<access token>&speech=<ws base>
const params = new URLSearchParams(location.hash.slice(1));

async function getToken(): Promise<string> {
  const res = await fetch(`${params.get("api")}/self/tokens/live-captioning`, {
    headers: { Authorization: `Bearer ${params.get("bearer")}` },
  });
  if (!res.ok) throw new Error(`token call failed with ${res.status}`);
  const body = (await res.json()) as { data?: { token?: unknown } };
  if (typeof body.data?.token !== "string") throw new Error("no token");
  return body.data.token;
}

// The audio clock (playbackTime) of the buffer behind every audio frame sent,
// for the suite to pace the frames by the page's own clock: the wall clock
// of a loaded machine bunches them.
const frameClock: number[] = [];
Object.assign(window, { __frameClock: frameClock });
let bufferTime = 0;

function clockedEnvironment(): ScribeEnvironment {
  return {
    ...browserScribeEnvironment,
    baseUrl: () => speechToTextBaseUrl({ VITE_SPEECH_TO_TEXT_URL: params.get("speech") ?? "" }),
    createAudioContext: (options) => {
      const context = browserScribeEnvironment.createAudioContext(options);
      const createProcessor = context.createScriptProcessor.bind(context);
      // Added before the client sets its handler, so heard before it.
      context.createScriptProcessor = (...args) => {
        const processor = createProcessor(...args);
        processor.addEventListener("audioprocess", (e) => (bufferTime = e.playbackTime));
        return processor;
      };
      return context;
    },
    createWebSocket: (url) => {
      const socket = browserScribeEnvironment.createWebSocket(url);
      const send = socket.send.bind(socket);
      socket.send = (data) => {
        if (typeof data === "string" && data.startsWith('{"message_type":"input_audio_chunk"'))
          frameClock.push(bufferTime);
        send(data);
      };
      return socket;
    },
  };
}

function LiveCaptionCheck() {
  const env = useMemo(clockedEnvironment, []);
  const live = useLiveCaptioning(
    "recording",
    "",
    getToken,
    undefined,
    "",
    undefined,
    (config, onEvent) => new RealtimeScribeClient(config, onEvent, env),
  );
  Object.assign(window, { __live: live });
  // Every partial text shown, for the suite to read after the fact.
  useEffect(() => {
    const w = window as unknown as { __partials?: string[] };
    if (live.captionPartial) (w.__partials ??= []).push(live.captionPartial);
  }, [live.captionPartial]);
  const state = live.liveCaptionActive ? "active" : live.liveCaptionConnecting ? "connecting" : "off";
  return (
    <main className="mx-auto flex max-w-2xl flex-col gap-4 p-8 text-foreground">
      <header className="flex items-center gap-3">
        <h1 className="text-xl font-semibold">Live captions</h1>
        <span data-testid="state" className="rounded-full border px-2 py-0.5 text-sm">
          {state}
        </span>
        <button
          type="button"
          className="ml-auto rounded-md border px-3 py-1"
          onClick={() => void live.toggleLiveCaption()}
        >
          {state === "off" ? "Start" : "Stop"}
        </button>
      </header>
      <div ref={live.captionScrollRef} className="h-96 overflow-y-auto rounded-md border p-4 text-lg leading-relaxed">
        <ol data-testid="blocks" className="flex flex-col gap-2">
          {live.captionBlocks.map((b, i) => (
            <li key={i}>{b.text}</li>
          ))}
        </ol>
        <p data-testid="partial" className="text-muted-foreground italic">
          {live.captionPartial}
        </p>
      </div>
      <Toaster />
    </main>
  );
}

// Development pages draw every text, not only the welcome page's.
await loadWholeFallback();

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <LiveCaptionCheck />
    </StrictMode>,
  );
}
