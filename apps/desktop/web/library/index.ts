// The library's entry: what other areas may use (the declaration for the shell is in area.ts).
export { libraryArea } from "./area";
