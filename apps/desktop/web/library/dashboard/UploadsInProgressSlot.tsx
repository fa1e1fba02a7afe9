// The uploads that are queued, running or failed, above the dashboard's sections.
import { Suspense } from "react";
import { UploadsInProgressPanel } from "../../recording";

export function UploadsInProgressSlot() {
  return (
    <Suspense fallback={null}>
      <UploadsInProgressPanel />
    </Suspense>
  );
}
