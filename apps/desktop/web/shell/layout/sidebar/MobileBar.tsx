// On a small screen: the top bar with the drawer's toggle, and the backdrop
// that closes the open drawer.
import { Menu, X } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { Logo } from "@shell/ui/logo";
import { closeMobileSidebar, useSidebarStore } from "./sidebarStore";

export function MobileBar() {
  const { t } = useTranslation();
  const mobileOpen = useSidebarStore((s) => s.mobileOpen);
  return (
    <>
      <div
        className="fixed inset-x-0 top-0 z-50 flex items-center gap-2 border-b border-sidebar-border bg-sidebar px-2"
        style={{ height: "var(--mobile-bar-height)" }}
      >
        <button
          type="button"
          aria-label={t("nav.toggleNavigation")}
          aria-expanded={mobileOpen}
          className="inline-flex size-11 items-center justify-center"
          onClick={() => useSidebarStore.getState().setMobileOpen(!mobileOpen)}
        >
          {mobileOpen ? <X className="size-5" aria-hidden /> : <Menu className="size-5" aria-hidden />}
        </button>
        <Logo width={24} height={24} />
        <span className="font-heading font-semibold">{t("nav.brandName")}</span>
      </div>
      {mobileOpen ? (
        <div
          className="fixed inset-x-0 bottom-0 z-30 backdrop-blur-sm"
          style={{ top: "var(--mobile-bar-height)" }}
          onClick={closeMobileSidebar}
        />
      ) : null}
    </>
  );
}
