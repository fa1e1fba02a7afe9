// Notes live only on the collaboration server: edits it has not received yet
// vanish with their editor. Hosts ask here before letting an editor go.
export interface UnsyncedSource {
  hasUnsyncedEdits(): boolean;
}

const sources = new Set<UnsyncedSource>();

export function trackUnsynced(source: UnsyncedSource): () => void {
  sources.add(source);
  return () => {
    sources.delete(source);
  };
}

export function hasUnsyncedNotes(): boolean {
  for (const s of sources) if (s.hasUnsyncedEdits()) return true;
  return false;
}
