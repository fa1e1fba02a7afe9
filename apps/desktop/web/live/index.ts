// The live area's entry: what other areas may use (the declaration for the shell is in area.ts).
export { liveArea } from "./area";
// Live captions of a microphone, for the recording view.
export {
  captionerTags,
  getLiveCaptioningToken,
  useLiveCaptioning,
  type CaptionBlock,
  type LiveCaptioning,
} from "./captioning";
