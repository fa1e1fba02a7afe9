// Elapsed time of a recording, paused spans left out.

export class Stopwatch {
  private startedAt: number | null = null;
  private pausedTotal = 0;
  private pausedAt: number | null = null;
  // Armed but not yet begun: the clock holds until begin(), whatever pause and resume say.
  private waiting = false;
  private pausedMeanwhile = false;

  constructor(private readonly now: () => number = () => Date.now()) {}

  start(): void {
    this.startedAt = this.now();
    this.pausedTotal = 0;
    this.pausedAt = null;
    this.waiting = false;
    this.pausedMeanwhile = false;
  }

  /**
   * Started now, counting from begin(): a recorder asked to start may take a
   * while on a busy machine before it really captures, and that wait is not
   * recorded time.
   */
  arm(): void {
    this.start();
    this.pausedAt = this.startedAt;
    this.waiting = true;
  }

  /** The armed clock starts counting, unless paused before it began. */
  begin(): void {
    if (!this.waiting) return;
    this.waiting = false;
    if (!this.pausedMeanwhile) this.resume();
    this.pausedMeanwhile = false;
  }

  pause(): void {
    if (this.waiting) {
      this.pausedMeanwhile = true;
      return;
    }
    if (this.startedAt === null || this.pausedAt !== null) return;
    this.pausedAt = this.now();
  }

  resume(): void {
    if (this.waiting) {
      this.pausedMeanwhile = false;
      return;
    }
    if (this.pausedAt === null) return;
    this.pausedTotal += this.now() - this.pausedAt;
    this.pausedAt = null;
  }

  reset(): void {
    this.startedAt = null;
    this.pausedTotal = 0;
    this.pausedAt = null;
    this.waiting = false;
    this.pausedMeanwhile = false;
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
