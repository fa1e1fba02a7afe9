// The create button: record audio or the screen, upload files, make a folder.
import { useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { FolderPlus, Mic, Monitor, Plus, Upload } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { isDesktop } from "@shell/platform/flags";
import { FRAME_DIALOG } from "@shell/areas/contract";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuTrigger,
} from "@shell/ui/dropdown-menu";
import { useFrameDialogStore } from "../frameDialogStore";
import { WithTip } from "./WithTip";
import { useSidebarView } from "./useSidebarView";

export function CreateMenu() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { collapsed, isSmallScreen } = useSidebarView();
  const [open, setOpen] = useState(false);

  const entries = [
    {
      key: "nav.audioRecording",
      sub: "nav.audioRecordingSub",
      icon: Mic,
      tile: "bg-highlight-lavender",
      run: () => void navigate({ to: "/record", search: {} }),
    },
    ...(isDesktop
      ? [
          {
            key: "nav.screenRecording",
            sub: "nav.screenRecordingSub",
            icon: Monitor,
            tile: "bg-highlight-purple",
            run: () => void navigate({ to: "/screen-record" }),
          },
        ]
      : []),
    {
      key: "nav.uploadFiles",
      sub: "nav.uploadFilesSub",
      icon: Upload,
      tile: "bg-highlight-green",
      run: () => void navigate({ to: "/upload" }),
    },
    {
      key: "nav.newFolder",
      sub: "nav.newFolderSub",
      icon: FolderPlus,
      tile: "bg-highlight-blue",
      run: () => useFrameDialogStore.getState().open(FRAME_DIALOG.createFolder),
    },
  ];

  return (
    <DropdownMenu open={open} onOpenChange={setOpen}>
      <WithTip tip={t("nav.createNew")} show={!open}>
        <DropdownMenuTrigger asChild>
          <button
            type="button"
            aria-label={t("nav.createNew")}
            className={cn(
              "flex h-11 items-center justify-center gap-2 rounded-full bg-primary text-sm font-semibold text-primary-foreground hover:brightness-110",
              collapsed ? "w-11 self-center" : "w-full",
            )}
          >
            <Plus className="size-4" aria-hidden />
            {!collapsed ? t("common.create") : null}
          </button>
        </DropdownMenuTrigger>
      </WithTip>
      <DropdownMenuContent side={isSmallScreen ? "bottom" : "right"} align="start" sideOffset={8} className="w-66">
        <DropdownMenuLabel>{t("common.create")}</DropdownMenuLabel>
        {entries.map((entry) => (
          <DropdownMenuItem key={entry.key} onSelect={() => entry.run()} className="gap-3">
            <span
              className={cn("inline-flex size-8 items-center justify-center rounded-md text-foreground", entry.tile)}
            >
              <entry.icon className="size-4" aria-hidden />
            </span>
            <span className="flex flex-col">
              <span className="text-sm font-medium">{t(entry.key)}</span>
              <span className="text-xs text-muted-foreground">{t(entry.sub)}</span>
            </span>
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
