// The dashboard's body: header, tiles, the three sections, selection, drag and
// drop and the dialogs, as parts reading one store the body makes. It holds
// view state only; every action goes to the page.
import { useMediaQuery } from "@shell/layout/frameHooks";
import { useDateFormat } from "@shell/lib/format";
import { TooltipProvider } from "@shell/ui/tooltip";
import type { DashboardHomeProps } from "./dashboardInputs";
import { DashboardDialogs, DashboardHeader, DashboardSectionsNav, DashboardSelectionBar } from "./DashboardParts";
import { DashboardSections } from "./DashboardSections";
import { DashboardStoreProvider } from "./dashboardStore";
import { useDashboardEffects } from "./useDashboardEffects";

export {
  FOLDER_COLUMNS,
  SESSION_DRAG_TYPE,
  TOUR_CLOSE_FOLDER_DIALOG,
  type DashboardHomeProps,
} from "./dashboardInputs";

const NARROW_QUERY = "(max-width: 450px)";

export function DashboardHome(props: DashboardHomeProps) {
  return (
    <DashboardStoreProvider inputs={props}>
      <TooltipProvider delayDuration={300}>
        <DashboardBody />
      </TooltipProvider>
    </DashboardStoreProvider>
  );
}

function DashboardBody() {
  useDateFormat();
  useDashboardEffects();
  const narrow = useMediaQuery(NARROW_QUERY);
  return (
    <>
      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto md:overflow-hidden">
        <DashboardHeader />
        {narrow ? <DashboardSectionsNav /> : <DashboardSections />}
      </div>
      <DashboardSelectionBar />
      <DashboardDialogs />
    </>
  );
}
