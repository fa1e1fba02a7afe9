// The supplementary-files dialog of the lists, loaded when first opened.
import { lazy } from "react";

export type { SupplementaryDialogProps, SupplementaryUpload } from "./SupplementaryDialog";
export const SupplementaryDialog = lazy(() =>
  import("./SupplementaryDialog").then((m) => ({ default: m.SupplementaryDialog })),
);
