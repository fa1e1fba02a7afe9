// The uploads that are queued, running or failed, above the dashboard's sections.
export function UploadsInProgressSlot() {
  return null;
}
