// Elapsed time of a recording, paused spans left out.

export class Stopwatch {
  private startedAt: number | null = null;
  private pausedTotal = 0;
  private pausedAt: number | null = null;

  constructor(private readonly now: () => number = () => Date.now()) {}

  start(): void {
    this.startedAt = this.now();
    this.pausedTotal = 0;
    this.pausedAt = null;
  }

  pause(): void {
    if (this.startedAt === null || this.pausedAt !== null) return;
    this.pausedAt = this.now();
  }

  resume(): void {
    if (this.pausedAt === null) return;
    this.pausedTotal += this.now() - this.pausedAt;
    this.pausedAt = null;
  }

  reset(): void {
    this.startedAt = null;
    this.pausedTotal = 0;
    this.pausedAt = null;
  }

  get elapsedMs(): number {
    if (this.startedAt === null) return 0;
    const now = this.now();
    const paused = this.pausedTotal + (this.pausedAt !== null ? now - this.pausedAt : 0);
    return Math.max(0, now - this.startedAt - paused);
  }

  get elapsedSeconds(): number {
    return Math.floor(this.elapsedMs / 1000);
  }

  get isRunning(): boolean {
    return this.startedAt !== null;
  }
}

/** The one counter of a microphone recording: engine, holder, page ticker and pill read it. */
export const recordingStopwatch = new Stopwatch();
