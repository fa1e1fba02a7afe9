// The notes area's second entry: dialogs that load when first drawn. A page that
// imports only this file carries none of the editor, so the dashboard can offer
// professional notes without loading it.
import { lazy } from "react";

export type { ProNotesDialogProps, ProNotesQuote } from "./proNotes/ProNotesDialog";
export const ProNotesDialog = lazy(() =>
  import("./proNotes/ProNotesDialog").then((m) => ({ default: m.ProNotesDialog })),
);
