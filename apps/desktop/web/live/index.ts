// The live area's entry: what other areas may use (the declaration for the shell is in area.ts).
export { liveArea } from "./area";
