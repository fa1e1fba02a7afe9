// One pending key around an action: set before it starts, cleared after it
// ends whichever way it ended; a failure goes to `onError`, never further.
export interface PendingHandlers<K> {
  setPending(key: K | null): void;
  onError?: (error: unknown) => void;
}

export async function runWithPending<K>(
  key: K,
  action: () => Promise<unknown>,
  { setPending, onError }: PendingHandlers<K>,
): Promise<void> {
  setPending(key);
  try {
    await action();
  } catch (error) {
    onError?.(error);
  } finally {
    setPending(null);
  }
}
