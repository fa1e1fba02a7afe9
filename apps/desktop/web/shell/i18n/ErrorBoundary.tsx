import { Component, type ErrorInfo, type ReactNode } from "react";
import { AlertTriangleIcon, HomeIcon, RefreshCwIcon } from "lucide-react";
import { i18n } from "@shell/i18n";
import { createLogger } from "@shell/lib/logger";
import { dropFirstPaint } from "@shell/boot/firstPaint";
import looks from "virtual:first-page-looks";

const log = createLogger("ErrorBoundary");

export interface ErrorBoundaryProps {
  children?: ReactNode;
  title?: string;
  /** Its presence alone shows the home button. */
  homePath?: string;
  fallback?: (error: Error, reset: () => void) => ReactNode;
  onNavigateHome?: () => void;
}

interface ErrorBoundaryState {
  error: Error | null;
}

function asError(value: unknown): Error {
  return value instanceof Error ? value : new Error(typeof value === "string" ? value : "Unknown rendering error");
}

// The kit's button as <Button> renders it, without the kit's class merger: this panel is on the first page.
function PanelButton({
  outline = false,
  onClick,
  children,
}: {
  outline?: boolean;
  onClick(): void;
  children: ReactNode;
}) {
  return (
    <button
      data-slot="button"
      data-variant={outline ? "outline" : "default"}
      data-size="default"
      className={outline ? looks.outlineButton : looks.button}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

/** Shows a recovery panel in place of a part of the interface that failed to render. */
export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { error: null };

  static getDerivedStateFromError(error: unknown): ErrorBoundaryState {
    return { error: asError(error) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    const err = asError(error);
    log.error(err.message, { error: err, componentStack: info.componentStack });
    // The panel must not stand behind index.html's picture of the welcome page.
    dropFirstPaint();
  }

  handleReset = (): void => {
    this.setState({ error: null });
  };

  handleGoHome = (): void => {
    this.setState({ error: null });
    this.props.onNavigateHome?.();
  };

  override render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    if (this.props.fallback) return this.props.fallback(error, this.handleReset);
    const t = i18n.t.bind(i18n);
    const showHome = this.props.homePath !== undefined || this.props.onNavigateHome !== undefined;
    return (
      <div
        role="alert"
        className="flex h-full min-h-64 w-full flex-col items-center justify-center gap-4 p-8 text-center"
      >
        <div className="flex items-center justify-center rounded-xl bg-destructive/10 p-3">
          <AlertTriangleIcon className="size-6 text-destructive" aria-hidden="true" />
        </div>
        <h2 className="font-heading text-2xl font-semibold">{this.props.title ?? t("common.somethingWentWrong")}</h2>
        <p className="max-w-md text-sm text-muted-foreground">{t("common.unexpectedErrorBody")}</p>
        <div className="flex flex-wrap items-center justify-center gap-3">
          <PanelButton onClick={this.handleReset}>
            <RefreshCwIcon aria-hidden="true" />
            {t("common.tryAgain")}
          </PanelButton>
          {showHome && (
            <PanelButton outline onClick={this.handleGoHome}>
              <HomeIcon aria-hidden="true" />
              {t("nav.goToDashboard")}
            </PanelButton>
          )}
        </div>
      </div>
    );
  }
}
