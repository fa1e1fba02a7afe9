import { useState, type ReactNode } from "react";
import { FolderPlusIcon, MicIcon, MoonIcon, PlusIcon, SunIcon, Trash2Icon } from "lucide-react";
import { checkboxClass, NOTE_STATUS_BADGES } from "@shell/config/constants";
import { Announcer, announce } from "@shell/feedback/Announcer";
import { ConfirmDialog } from "@shell/feedback/ConfirmDialog";
import { FormDialog } from "@shell/feedback/FormDialog";
import { OfflineBannerView } from "@shell/feedback/OfflineBanner";
import { ProgressBar } from "@shell/feedback/ProgressBar";
import { PulsingDot } from "@shell/feedback/PulsingDot";
import { RecordingPill } from "@shell/feedback/RecordingPill";
import { toast, Toaster } from "@shell/feedback/Toaster";
import { ErrorBoundary } from "@shell/i18n/ErrorBoundary";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Button, type ButtonSize, type ButtonVariant } from "@shell/ui/button";
import { Card, CardAction, CardContent, CardHeader, CardTitle } from "@shell/ui/card";
import { Checkbox } from "@shell/ui/checkbox";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@shell/ui/dropdown-menu";
import { ExternalLink } from "@shell/ui/external-link";
import { Input } from "@shell/ui/input";
import { Label } from "@shell/ui/label";
import { Logo } from "@shell/ui/logo";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "@shell/ui/select";
import { Spinner } from "@shell/ui/spinner";
import { Switch } from "@shell/ui/switch";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "@shell/ui/table";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";

const VARIANTS: ButtonVariant[] = ["default", "outline", "secondary", "ghost", "destructive", "link"];
const SIZES: ButtonSize[] = ["xs", "sm", "default", "lg"];
const SWATCHES = [
  "background",
  "card",
  "primary",
  "secondary",
  "muted",
  "accent",
  "destructive",
  "border",
  "disabled",
  "surface-sunken",
  "status-error",
  "status-success",
  "status-warning",
  "status-info",
] as const;
const SWATCH_CLASS: Record<(typeof SWATCHES)[number], string> = {
  background: "bg-background",
  card: "bg-card",
  primary: "bg-primary",
  secondary: "bg-secondary",
  muted: "bg-muted",
  accent: "bg-accent",
  destructive: "bg-destructive",
  border: "bg-border",
  disabled: "bg-disabled",
  "surface-sunken": "bg-surface-sunken",
  "status-error": "bg-status-error",
  "status-success": "bg-status-success",
  "status-warning": "bg-status-warning",
  "status-info": "bg-status-info",
};

function Section({ title, children, className }: { title: string; children: ReactNode; className?: string }) {
  return (
    <section className={cn("flex flex-col gap-3", className)} data-gallery-section={title}>
      <h2 className="font-heading text-xl font-semibold">{title}</h2>
      {children}
    </section>
  );
}

function Broken(): ReactNode {
  throw new Error("Gallery sample failure");
}

function setTheme(dark: boolean) {
  localStorage.setItem("cv-theme", dark ? "dark" : "light");
  document.documentElement.classList.toggle("dark", dark);
}

/** `children` are further sections, drawn after the kit's own (the areas' gallery adds its parts there). */
export function KitGallery({ children }: { children?: ReactNode } = {}) {
  const { t } = useTranslation();
  const [formOpen, setFormOpen] = useState(false);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [name, setName] = useState("");
  const [switchOn, setSwitchOn] = useState(true);

  return (
    <TooltipProvider>
      <main id="main-content" tabIndex={-1} className="mx-auto flex max-w-6xl flex-col gap-8 p-8 outline-none">
        <header className="flex items-center gap-4">
          <Logo width={40} height={40} className="text-primary" />
          <div className="flex flex-col">
            <h1 className="font-heading text-3xl font-semibold">Corvane kit</h1>
            <p className="text-sm text-muted-foreground">Every part of the interface kit in the current theme.</p>
          </div>
          <div className="ml-auto flex gap-2">
            <Button variant="outline" size="sm" onClick={() => setTheme(false)} data-gallery="light">
              <SunIcon data-icon="inline-start" /> Light
            </Button>
            <Button variant="outline" size="sm" onClick={() => setTheme(true)} data-gallery="dark">
              <MoonIcon data-icon="inline-start" /> Dark
            </Button>
          </div>
        </header>

        <Section title="Tokens">
          <div className="grid grid-cols-7 gap-2">
            {SWATCHES.map((name) => (
              <div key={name} className="flex flex-col gap-1">
                <div className={cn("h-10 rounded-md border", SWATCH_CLASS[name])} />
                <span className="text-mini text-muted-foreground">{name}</span>
              </div>
            ))}
          </div>
        </Section>

        <Section title="Buttons">
          <div className="flex flex-col gap-3">
            {VARIANTS.map((variant) => (
              <div key={variant} className="flex flex-wrap items-center gap-3">
                <span className="w-24 text-xs text-muted-foreground">{variant}</span>
                {SIZES.map((size) => (
                  <Button key={size} variant={variant} size={size}>
                    {size === "lg" && <PlusIcon data-icon="inline-start" />}
                    {variant} {size}
                  </Button>
                ))}
                <Button variant={variant} disabled>
                  disabled
                </Button>
                <Button variant={variant} size="icon" aria-label="Add">
                  <PlusIcon />
                </Button>
              </div>
            ))}
            <div className="flex items-center gap-3">
              <span className="w-24 text-xs text-muted-foreground">as link</span>
              <Button asChild variant="outline">
                <a href="#buttons">Anchor button</a>
              </Button>
              <Button aria-invalid="true" variant="outline">
                invalid
              </Button>
            </div>
          </div>
        </Section>

        <div className="grid grid-cols-1 gap-8 md:grid-cols-2">
          <Section title="Card">
            <Card>
              <CardHeader className="border-b">
                <CardTitle>Lecture 4: Thermodynamics</CardTitle>
                <CardAction>
                  <Button size="sm" variant="ghost">
                    Open
                  </Button>
                </CardAction>
                <p className="text-sm text-muted-foreground">Recorded 6 April 2026</p>
              </CardHeader>
              <CardContent className="flex flex-wrap gap-2">
                {(["requested", "in-progress", "done", "error"] as const).map((status) => {
                  const badge = NOTE_STATUS_BADGES[status]!;
                  return (
                    <span key={status} className={cn("rounded-md px-2 py-0.5 text-xs font-medium", badge.className)}>
                      {t(badge.labelKey)}
                    </span>
                  );
                })}
              </CardContent>
            </Card>
          </Section>

          <Section title="Form controls">
            <div className="flex flex-col gap-2">
              <Label htmlFor="g-email">Email address</Label>
              <Input id="g-email" placeholder="name@school.edu" />
            </div>
            <div className="flex flex-col gap-2">
              <Label htmlFor="g-invalid">Invalid</Label>
              <Input id="g-invalid" aria-invalid="true" defaultValue="not-an-address" />
            </div>
            <Input disabled placeholder="Disabled" aria-label="Disabled" />
            <div className="flex items-center gap-6">
              <Label>
                <Checkbox defaultChecked /> Remember me
              </Label>
              <Label>
                <Checkbox /> Unchecked
              </Label>
              <Label>
                <Switch checked={switchOn} onCheckedChange={setSwitchOn} /> Auto-scroll
              </Label>
              <Label>
                <input type="checkbox" className={checkboxClass} defaultChecked /> Native
              </Label>
              <Label>
                <input type="checkbox" className={checkboxClass} /> Native
              </Label>
            </div>
            <Select defaultValue="balanced">
              <SelectTrigger aria-label="Quality">
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value="smaller">Smaller</SelectItem>
                <SelectItem value="balanced">Balanced</SelectItem>
                <SelectItem value="sharper">Sharper</SelectItem>
              </SelectContent>
            </Select>
          </Section>
        </div>

        <Section title="Table">
          <Table>
            <TableHeader>
              <TableRow>
                <TableHead>Name</TableHead>
                <TableHead>Sessions</TableHead>
                <TableHead>Created</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              <TableRow>
                <TableCell>Physics 101</TableCell>
                <TableCell>{t("common.sessionCount", { count: 12 })}</TableCell>
                <TableCell>06/04/2026</TableCell>
              </TableRow>
              <TableRow data-state="selected">
                <TableCell>Chemistry (selected)</TableCell>
                <TableCell>{t("common.sessionCount", { count: 1 })}</TableCell>
                <TableCell>05/04/2026</TableCell>
              </TableRow>
              <TableRow>
                <TableCell>History</TableCell>
                <TableCell>{t("common.sessionCount", { count: 0 })}</TableCell>
                <TableCell>01/04/2026</TableCell>
              </TableRow>
            </TableBody>
          </Table>
        </Section>

        <div className="grid grid-cols-1 gap-8 md:grid-cols-2">
          <Section title="Menus and tooltips">
            <div className="flex items-center gap-4">
              <DropdownMenu>
                <DropdownMenuTrigger asChild>
                  <Button variant="outline" data-gallery="menu">
                    Options
                  </Button>
                </DropdownMenuTrigger>
                <DropdownMenuContent>
                  <DropdownMenuLabel>Session</DropdownMenuLabel>
                  <DropdownMenuItem>Rename</DropdownMenuItem>
                  <DropdownMenuItem>Move to folder</DropdownMenuItem>
                  <DropdownMenuSeparator />
                  <DropdownMenuItem className="text-destructive">
                    <Trash2Icon /> Archive
                  </DropdownMenuItem>
                </DropdownMenuContent>
              </DropdownMenu>
              <Tooltip open>
                <TooltipTrigger asChild>
                  <Button variant="ghost" size="icon" aria-label="Record">
                    <MicIcon />
                  </Button>
                </TooltipTrigger>
                <TooltipContent side="right">Start a new recording</TooltipContent>
              </Tooltip>
            </div>
            <ExternalLink href="https://example.com" className="text-sm text-link underline">
              An outside link
            </ExternalLink>
          </Section>

          <Section title="Progress and status">
            <div className="flex items-center gap-6">
              <Spinner />
              <PulsingDot />
              <Logo width={32} height={32} />
            </div>
            <ProgressBar percent={64} valueText="64 percent" ariaLabel="Upload" />
            <ProgressBar percent={null} valueText="Preparing" ariaLabel="Upload" />
          </Section>
        </div>

        <Section title="Banners and pill">
          <div className="relative isolate h-40 overflow-hidden rounded-xl border bg-surface-sunken">
            <OfflineBannerView kind="offline" />
            <RecordingPill
              recordingState="recording"
              elapsedSeconds={3725}
              title="Lecture 4: Thermodynamics"
              onNavigateToRecording={() => {}}
              onTogglePause={() => {}}
            />
          </div>
          <div className="relative isolate h-40 overflow-hidden rounded-xl border bg-surface-sunken">
            <OfflineBannerView kind="reconnected" />
            <RecordingPill
              recordingState="paused"
              elapsedSeconds={65}
              title=""
              onNavigateToRecording={() => {}}
              onTogglePause={() => {}}
            />
          </div>
        </Section>

        <div className="grid grid-cols-1 gap-8 md:grid-cols-2">
          <Section title="Dialogs and toasts">
            <div className="flex flex-wrap gap-3">
              <Button onClick={() => setFormOpen(true)} data-gallery="form-dialog">
                Form dialog
              </Button>
              <Button variant="destructive" onClick={() => setConfirmOpen(true)} data-gallery="confirm-dialog">
                Confirm dialog
              </Button>
              <Button
                variant="secondary"
                data-gallery="toasts"
                onClick={() => {
                  toast.success("Folder created");
                  toast.error("The update could not be installed. Please try again.");
                  toast.info("Uploading in the background", { description: "You can keep working meanwhile." });
                  announce("Toasts shown");
                }}
              >
                Toasts
              </Button>
            </div>
          </Section>
          <Section title="Error panel">
            <div className="rounded-xl border bg-card">
              <ErrorBoundary onNavigateHome={() => {}}>
                <Broken />
              </ErrorBoundary>
            </div>
          </Section>
        </div>
        {children}
      </main>

      <FormDialog
        open={formOpen}
        onOpenChange={setFormOpen}
        icon={FolderPlusIcon}
        title="Create folder"
        description="Organize your sessions into a folder."
        submitLabel="Create"
        submitDisabled={name.trim() === ""}
        submitDisabledReason="Enter a folder name to continue."
        onSubmit={(event) => {
          event.preventDefault();
          setFormOpen(false);
          toast.success("Folder created");
        }}
      >
        <div className="flex flex-col gap-2">
          <Label htmlFor="g-folder">Folder name</Label>
          <Input id="g-folder" value={name} onChange={(e) => setName(e.target.value)} placeholder="e.g. Physics" />
        </div>
      </FormDialog>
      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={setConfirmOpen}
        icon={Trash2Icon}
        title="Discard recording?"
        description="This recording will be deleted and cannot be recovered."
        confirmLabel="Discard"
        confirmVariant="destructive"
        onConfirm={() => setConfirmOpen(false)}
      />
      <Toaster />
      <Announcer />
    </TooltipProvider>
  );
}
