// The notes area's entry: its declaration for the shell, and what other areas may use.
import type { AreaDeclaration } from "@shell/areas/contract";

export const notesArea = {
  name: "notes",
} satisfies AreaDeclaration;
export { OrderStatusSets } from "./proNotes/orderStatus";
