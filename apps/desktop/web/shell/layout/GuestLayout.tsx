import { Outlet } from "@tanstack/react-router";
import { isDesktop } from "@shell/platform/flags";
import { closeWindow, minimizeWindow, toggleMaximizeWindow } from "@shell/platform/bridge";
import { MAIN_CONTENT_ID } from "@shell/lib/focus";
import { dragRegion } from "./dragRegion";
import { useWindowChrome } from "./useWindowChrome";
import { WindowButtons } from "./WindowButtons";

export function GuestWindowChrome() {
  if (!isDesktop) return null;
  return <DesktopGuestChrome />;
}

function DesktopGuestChrome() {
  const { showWindowControls, isMaximized } = useWindowChrome();
  return (
    <>
      <div className="fixed inset-x-0 top-0 z-40 h-5" aria-hidden {...dragRegion} />
      {showWindowControls ? (
        <div className="fixed right-0 top-0 z-50 h-8">
          <WindowButtons
            isMaximized={isMaximized}
            onMinimize={() => void minimizeWindow()}
            onToggleMaximize={() => void toggleMaximizeWindow()}
            onClose={() => void closeWindow()}
          />
        </div>
      ) : null}
    </>
  );
}

export function GuestLayout() {
  return (
    <>
      <GuestWindowChrome />
      <main id={MAIN_CONTENT_ID} tabIndex={-1} className="outline-none">
        <Outlet />
      </main>
    </>
  );
}
