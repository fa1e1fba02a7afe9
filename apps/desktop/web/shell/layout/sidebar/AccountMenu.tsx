// The signed-in user, with the profile and sign-out.
import { useState } from "react";
import { ChevronUp, CircleUser } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { useAuthStore } from "@shell/auth/authStore";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@shell/ui/dropdown-menu";
import { WithTip } from "./WithTip";
import { sidebarItemClass, useSidebarGo, useSidebarView } from "./useSidebarView";

export function AccountMenu({ noteTaker, onSignOut }: { noteTaker: boolean; onSignOut(): void }) {
  const { t } = useTranslation();
  const go = useSidebarGo();
  const fullName = useAuthStore((s) => s.user?.name.fullName ?? "");
  const { collapsed } = useSidebarView();
  const [open, setOpen] = useState(false);
  return (
    <DropdownMenu open={open} onOpenChange={setOpen}>
      <WithTip tip={fullName} show={collapsed && !open}>
        <DropdownMenuTrigger asChild>
          <button
            type="button"
            data-tour="sidebar-sign-out"
            aria-label={`${t("nav.account")} - ${fullName}`}
            className={sidebarItemClass(false, collapsed)}
          >
            <CircleUser className="size-5 shrink-0" aria-hidden />
            {!collapsed ? (
              <>
                <span className="flex-1 truncate text-left">{fullName}</span>
                <ChevronUp className={cn("size-4 transition-transform", open && "rotate-180")} aria-hidden />
              </>
            ) : null}
          </button>
        </DropdownMenuTrigger>
      </WithTip>
      <DropdownMenuContent side="top" align="start" sideOffset={8} className="w-64">
        {!noteTaker ? (
          <>
            <DropdownMenuItem onSelect={() => go("/profile")}>{t("nav.viewProfile")}</DropdownMenuItem>
            <DropdownMenuSeparator />
          </>
        ) : null}
        <DropdownMenuItem onSelect={() => onSignOut()}>{t("nav.signOut")}</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
