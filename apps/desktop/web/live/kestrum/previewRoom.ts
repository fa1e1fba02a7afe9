// The narrow room interface the live preview needs of its media client. The
// client itself loads on the first connection, not with the page.

export interface PreviewTrack {
  kind: "video" | "audio";
  /** The platform track under the remote one, when it has one. */
  mediaStreamTrack: MediaStreamTrack | null;
  /** Attaches to the given element, or to a new one of the track's kind; answers the element. */
  attach(element?: HTMLMediaElement): HTMLMediaElement;
  /** Detaches from the given element, or from every element; answers the elements detached. */
  detach(element?: HTMLMediaElement): HTMLMediaElement[];
}

export interface PreviewRoomHandlers {
  trackSubscribed(track: PreviewTrack): void;
  trackUnsubscribed(track: PreviewTrack): void;
  disconnected(): void;
}

export interface PreviewRoom {
  setHandlers(handlers: PreviewRoomHandlers | null): void;
  connect(url: string, token: string): Promise<void>;
  disconnect(): Promise<void>;
}

/** This web engine can receive a live preview (the desktop program's cannot: it has no WebRTC). */
export const previewRoomSupported = (): boolean => typeof globalThis.RTCPeerConnection === "function";

export async function createPreviewRoom(): Promise<PreviewRoom> {
  const { createLivekitRoom } = await import("./livekitRoom");
  return createLivekitRoom();
}
