// The duration of a picked audio or video file, read from its metadata in a
// media element. Files written by recorders often declare no duration; seeking
// to the far end makes the element find it.
const FAR_END_SECONDS = 9_007_199_254_740_991;

export interface DurationRead {
  promise: Promise<number | null>;
  cancel(): void;
}

export function readMediaDuration(file: File): DurationRead {
  const type = file.type;
  const video = type.startsWith("video/");
  if (!video && !type.startsWith("audio/")) return { promise: Promise.resolve(null), cancel: () => undefined };
  const element = document.createElement(video ? "video" : "audio");
  const url = URL.createObjectURL(file);
  let released = false;
  const release = () => {
    if (released) return;
    released = true;
    element.removeAttribute("src");
    element.load();
    URL.revokeObjectURL(url);
  };
  const promise = new Promise<number | null>((resolve) => {
    const usable = () => Number.isFinite(element.duration) && element.duration > 0;
    const done = (value: number | null) => {
      release();
      resolve(value);
    };
    element.preload = "metadata";
    element.onloadedmetadata = () => {
      if (usable()) return done(element.duration);
      element.ontimeupdate = () => {
        if (usable()) done(element.duration);
      };
      element.currentTime = FAR_END_SECONDS;
    };
    element.onerror = () => done(null);
    element.src = url;
  });
  return { promise, cancel: release };
}
