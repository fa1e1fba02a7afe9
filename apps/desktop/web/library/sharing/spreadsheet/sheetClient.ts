// Runs spreadsheet work in a module worker, loaded on first use and ended when a
// job overruns. Where no worker exists (tests), the same code runs in-process.
import type { SheetRequest, SheetResponse } from "./sheetProtocol";

export const SHEET_JOB_TIMEOUT_MS = 10_000;

export class SpreadsheetJobError extends Error {
  override name = "SpreadsheetJobError";
}

let worker: Worker | null = null;
let queue: Promise<unknown> = Promise.resolve();

function startWorker(): Worker {
  return new Worker(new URL("./sheetWorker.ts", import.meta.url), { type: "module", name: "spreadsheet" });
}

function runInWorker(request: SheetRequest, transfer: Transferable[]): Promise<SheetResponse> {
  return new Promise((resolve, reject) => {
    const w = (worker ??= startWorker());
    const timer = setTimeout(() => {
      finish();
      w.terminate();
      if (worker === w) worker = null;
      reject(new SpreadsheetJobError("The spreadsheet took too long to read"));
    }, SHEET_JOB_TIMEOUT_MS);
    const onMessage = (event: MessageEvent<SheetResponse>) => {
      finish();
      resolve(event.data);
    };
    const onError = (event: ErrorEvent) => {
      finish();
      w.terminate();
      if (worker === w) worker = null;
      reject(new SpreadsheetJobError(event.message || "The spreadsheet worker failed"));
    };
    function finish() {
      clearTimeout(timer);
      w.removeEventListener("message", onMessage);
      w.removeEventListener("error", onError);
    }
    w.addEventListener("message", onMessage);
    w.addEventListener("error", onError);
    w.postMessage(request, transfer);
  });
}

async function runInProcess(request: SheetRequest): Promise<SheetResponse> {
  const reader = await import("./sheetReader");
  return reader.answerSheetRequest(request);
}

/** One job at a time, so a timeout ends only the job that overran. */
export function runSheetJob(request: SheetRequest, transfer: Transferable[] = []): Promise<SheetResponse> {
  const job = queue.then(() =>
    typeof Worker === "undefined" ? runInProcess(request) : runInWorker(request, transfer),
  );
  queue = job.catch(() => undefined);
  return job;
}

/** Ends the worker (tests and benchmarks measure a first use). */
export function endSheetWorker() {
  worker?.terminate();
  worker = null;
}
