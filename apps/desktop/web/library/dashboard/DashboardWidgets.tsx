// The widgets other areas add to the dashboard, drawn where their slot stands.
import { Suspense } from "react";
import type { DashboardSlot } from "@shell/areas/contract";
import { dashboardWidgets } from "@shell/areas/registry";

export function DashboardWidgets({ slot }: { slot: DashboardSlot }) {
  return (
    <Suspense fallback={null}>
      {dashboardWidgets(slot).map(({ id, component: Widget }) => (
        <Widget key={id} />
      ))}
    </Suspense>
  );
}
