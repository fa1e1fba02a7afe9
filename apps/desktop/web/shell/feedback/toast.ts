// Toasts for modules of the first page. The toast library (its styles with it)
// loads after the first paint; a toast asked for before it arrives is shown
// once it has, in the order asked.
import type { ExternalToast, toast as sonnerToast } from "sonner";

type Kind = "success" | "error" | "info" | "warning";
type Toast = typeof sonnerToast;

let loaded: Toast | undefined;
let loading: Promise<Toast> | undefined;

/** Starts loading the toast library; answers it once loaded. */
export function loadToasts(): Promise<Toast> {
  loading ??= import("sonner").then((m) => (loaded = m.toast));
  return loading;
}

function show(kind: Kind, message: string, options?: ExternalToast): void {
  const call = (t: Toast) => (options === undefined ? t[kind](message) : t[kind](message, options));
  if (loaded) call(loaded);
  else void loadToasts().then(call);
}

export const toast = {
  success: (message: string, options?: ExternalToast) => show("success", message, options),
  error: (message: string, options?: ExternalToast) => show("error", message, options),
  info: (message: string, options?: ExternalToast) => show("info", message, options),
  warning: (message: string, options?: ExternalToast) => show("warning", message, options),
};
