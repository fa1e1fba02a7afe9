// The preview room of the Chromium test build: it "joins" as the scenario on the
// window asks and publishes real tracks made in the page (a drawn canvas, an oscillator).
import type { PreviewRoom, PreviewRoomHandlers, PreviewTrack } from "../previewRoom";

interface FakeRoomControl {
  /** "publish" (default), "fail" or "video-only". */
  scenario?: string;
  connectDelayMs?: number;
  connects: { url: string; tokenLength: number }[];
  disconnects: number;
  rooms: FakeRoom[];
}

interface FakeRoom {
  unpublishAudio(): void;
  endFromServer(): void;
}

declare global {
  interface Window {
    __fakeKestrumRoom?: FakeRoomControl;
  }
}

function control(): FakeRoomControl {
  window.__fakeKestrumRoom ??= { connects: [], disconnects: 0, rooms: [] };
  return window.__fakeKestrumRoom;
}

function track(kind: "video" | "audio", media: MediaStreamTrack): PreviewTrack {
  const attached = new Set<HTMLMediaElement>();
  return {
    kind,
    mediaStreamTrack: media,
    attach(element) {
      const el = element ?? document.createElement(kind);
      el.srcObject = new MediaStream([media]);
      el.autoplay = true;
      void el.play().catch(() => undefined);
      attached.add(el);
      return el;
    },
    detach(element) {
      const els = element ? [element] : [...attached];
      for (const el of els) {
        el.srcObject = null;
        attached.delete(el);
      }
      return els;
    },
  };
}

function canvasTrack(): { media: MediaStreamTrack; stop: () => void } {
  const canvas = document.createElement("canvas");
  canvas.width = 640;
  canvas.height = 360;
  const g = canvas.getContext("2d");
  let frame = 0;
  const draw = () => {
    if (!g) return;
    g.fillStyle = "#1e3a5f";
    g.fillRect(0, 0, 640, 360);
    g.fillStyle = "#f5f5f5";
    g.font = "32px sans-serif";
    g.fillText("Room camera", 40, 80);
    g.fillStyle = "#f59e0b";
    g.fillRect(40 + ((frame * 4) % 520), 200, 60, 60);
    frame += 1;
  };
  draw();
  const timer = setInterval(draw, 50);
  const [media] = canvas.captureStream(20).getVideoTracks() as [MediaStreamTrack];
  return { media, stop: () => clearInterval(timer) };
}

function toneTrack(): { media: MediaStreamTrack; stop: () => void } {
  const context = new AudioContext();
  const osc = context.createOscillator();
  const gain = context.createGain();
  gain.gain.value = 0.2;
  const out = context.createMediaStreamDestination();
  osc.connect(gain).connect(out);
  osc.start();
  return {
    media: (out.stream.getAudioTracks() as [MediaStreamTrack])[0],
    stop: () => void context.close().catch(() => undefined),
  };
}

export function createLivekitRoom(): PreviewRoom {
  const c = control();
  let handlers: PreviewRoomHandlers | null = null;
  const stops: (() => void)[] = [];
  let audio: PreviewTrack | null = null;
  let connected = false;
  const room: FakeRoom = {
    unpublishAudio() {
      if (audio) handlers?.trackUnsubscribed(audio);
      audio = null;
    },
    endFromServer() {
      connected = false;
      handlers?.disconnected();
    },
  };
  return {
    setHandlers(next) {
      handlers = next;
    },
    async connect(url, token) {
      c.connects.push({ url, tokenLength: token.length });
      await new Promise((r) => setTimeout(r, c.connectDelayMs ?? 50));
      if (c.scenario === "fail") throw new Error("Could not join the preview room");
      connected = true;
      c.rooms.push(room);
      const video = canvasTrack();
      stops.push(video.stop);
      handlers?.trackSubscribed(track("video", video.media));
      if (c.scenario !== "video-only") {
        const tone = toneTrack();
        stops.push(tone.stop);
        audio = track("audio", tone.media);
        handlers?.trackSubscribed(audio);
      }
    },
    async disconnect() {
      c.disconnects += 1;
      for (const stop of stops.splice(0)) stop();
      if (connected) handlers?.disconnected();
      connected = false;
    },
  };
}
