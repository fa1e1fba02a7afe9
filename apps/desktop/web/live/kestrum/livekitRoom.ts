// The preview room over the LiveKit client: a viewer that subscribes to every published track.
import { LogLevel, Room, RoomEvent, setLogLevel, Track, type RemoteTrack } from "livekit-client";
import type { PreviewRoom, PreviewRoomHandlers, PreviewTrack } from "./previewRoom";

setLogLevel(LogLevel.warn);

export function createLivekitRoom(): PreviewRoom {
  const room = new Room({ adaptiveStream: true });
  const tracks = new WeakMap<RemoteTrack, PreviewTrack>();
  const wrap = (track: RemoteTrack): PreviewTrack => {
    let wrapped = tracks.get(track);
    if (!wrapped) {
      wrapped = {
        kind: track.kind === Track.Kind.Video ? "video" : "audio",
        mediaStreamTrack: track.mediaStreamTrack ?? null,
        attach: (element) => (element ? track.attach(element) : track.attach()),
        detach: (element) => (element ? [track.detach(element)] : track.detach()),
      };
      tracks.set(track, wrapped);
    }
    return wrapped;
  };
  let handlers: PreviewRoomHandlers | null = null;
  const onSubscribed = (track: RemoteTrack) => {
    if (track.kind === Track.Kind.Video || track.kind === Track.Kind.Audio) handlers?.trackSubscribed(wrap(track));
  };
  const onUnsubscribed = (track: RemoteTrack) => {
    if (track.kind === Track.Kind.Video || track.kind === Track.Kind.Audio) handlers?.trackUnsubscribed(wrap(track));
  };
  const onDisconnected = () => handlers?.disconnected();
  return {
    setHandlers(next) {
      room.off(RoomEvent.TrackSubscribed, onSubscribed);
      room.off(RoomEvent.TrackUnsubscribed, onUnsubscribed);
      room.off(RoomEvent.Disconnected, onDisconnected);
      handlers = next;
      if (!next) return;
      room.on(RoomEvent.TrackSubscribed, onSubscribed);
      room.on(RoomEvent.TrackUnsubscribed, onUnsubscribed);
      room.on(RoomEvent.Disconnected, onDisconnected);
    },
    connect: (url, token) => room.connect(url, token),
    disconnect: () => room.disconnect(),
  };
}
