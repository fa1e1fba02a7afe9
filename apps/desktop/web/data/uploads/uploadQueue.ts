// Pause and resume of the background upload queue. The queue's passes
// register here; a paused queue starts no new pass.
type PassRunner = { start(): void; abort(): void };

let paused = false;
let runner: PassRunner | null = null;

export function registerUploadQueueRunner(r: PassRunner | null): void {
  runner = r;
}

export function isUploadQueuePaused(): boolean {
  return paused;
}

export function pauseUploadQueue(): void {
  paused = true;
  runner?.abort();
}

export function resumeUploadQueue(): void {
  paused = false;
  runner?.start();
}
