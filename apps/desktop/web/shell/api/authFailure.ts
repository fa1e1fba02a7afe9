// The latch that makes a lost session answered once, however many calls fail.
import { createLogger } from "@shell/lib/logger";

const log = createLogger("Auth");
const listeners = new Set<() => void>();
let latched = false;

export function onAuthFailure(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function notifyAuthFailure(): void {
  if (latched) return;
  latched = true;
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (err) {
      log.warn("Auth-failure listener threw", err);
    }
  }
}

export function resetAuthFailure(): void {
  latched = false;
}

export function isAuthFailureLatched(): boolean {
  return latched;
}
