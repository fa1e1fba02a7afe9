// One PDF document a page at a time, with page navigation, zoom steps, wheel
// paging and a resizable page overview. It keeps nothing beyond its lifetime.
import { memo, useCallback, useEffect, useRef, useState, type ReactNode, type WheelEvent } from "react";
import { Document, Page } from "react-pdf";
import type { PDFDocumentProxy } from "pdfjs-dist";
import "react-pdf/dist/Page/TextLayer.css";
import "react-pdf/dist/Page/AnnotationLayer.css";
import {
  ChevronFirstIcon,
  ChevronLastIcon,
  ChevronLeftIcon,
  ChevronRightIcon,
  LayoutGridIcon,
  ZoomInIcon,
  ZoomOutIcon,
} from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { Button } from "@shell/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "@shell/ui/popover";
import { Spinner } from "@shell/ui/spinner";
import { Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "@shell/ui/tooltip";
import { localPdfBlob } from "./localPdf";
import { PDF_DOCUMENT_OPTIONS } from "./pdfRenderer";
import {
  clampPage,
  DEFAULT_ZOOM,
  INITIAL_AREA_WIDTH,
  OVERVIEW_INITIAL,
  overviewSize,
  pageWidth,
  THUMBNAIL_WIDTH,
  wheelTarget,
  zoomIn,
  zoomOut,
} from "./pdfViewerState";

export interface PdfViewerProps {
  /** A presigned address or a local object URL. */
  pdfUrl: string;
}

function ToolButton({
  label,
  onClick,
  disabled,
  children,
  className,
}: {
  label: string;
  onClick: () => void;
  disabled?: boolean;
  children: ReactNode;
  className?: string;
}) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button
          type="button"
          variant="ghost"
          size="icon-sm"
          aria-label={label}
          onClick={onClick}
          disabled={disabled}
          className={cn("size-8 min-h-0 min-w-0 disabled:bg-transparent disabled:opacity-30", className)}
        >
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent side="bottom" sideOffset={4}>
        {label}
      </TooltipContent>
    </Tooltip>
  );
}

/** A page placeholder in the page's own width, letter-shaped, with a spinner. */
function PagePlaceholder({ width }: { width: number }) {
  return (
    <div
      className="flex items-center justify-center rounded-md bg-surface-white shadow-md"
      style={{ width, aspectRatio: "8.5 / 11" }}
    >
      <Spinner className="size-8" />
    </div>
  );
}

/** One overview thumbnail, drawn from the shared document only once it scrolls into view. */
function Thumbnail({
  pdf,
  pageNumber,
  current,
  root,
  onSelect,
}: {
  pdf: PDFDocumentProxy;
  pageNumber: number;
  current: boolean;
  root: HTMLElement | null;
  onSelect: (page: number) => void;
}) {
  const [seen, setSeen] = useState(typeof IntersectionObserver === "undefined");
  const box = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (seen || !box.current) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) {
          setSeen(true);
          observer.disconnect();
        }
      },
      { root, rootMargin: "100px" },
    );
    observer.observe(box.current);
    return () => observer.disconnect();
  }, [seen, root]);
  return (
    <button
      type="button"
      onClick={() => onSelect(pageNumber)}
      aria-current={current ? "page" : undefined}
      className={cn(
        "flex flex-col items-center gap-1 rounded-md p-1 outline-none hover:bg-muted focus-visible:ring-2 focus-visible:ring-ring",
        current && "bg-primary/10 ring-2 ring-primary",
      )}
      data-thumbnail={pageNumber}
    >
      <div
        ref={box}
        className="overflow-hidden rounded-sm bg-surface-white shadow"
        style={{ width: THUMBNAIL_WIDTH, minHeight: (THUMBNAIL_WIDTH * 11) / 8.5 }}
      >
        {seen && (
          <Page
            pdf={pdf}
            pageNumber={pageNumber}
            width={THUMBNAIL_WIDTH}
            renderTextLayer={false}
            renderAnnotationLayer={false}
            loading={null}
          />
        )}
      </div>
      <span className={cn("text-xs tabular-nums", current ? "font-bold text-primary" : "text-muted-foreground")}>
        {pageNumber}
      </span>
    </button>
  );
}

type PdfSource = string | { data: Uint8Array };

/** What the renderer loads: the address itself, or the bytes of a PDF made on this page. */
function usePdfSource(pdfUrl: string, onError: () => void): PdfSource | null {
  const [source, setSource] = useState<PdfSource | null>(() => (localPdfBlob(pdfUrl) ? null : pdfUrl));
  useEffect(() => {
    const blob = localPdfBlob(pdfUrl);
    if (!blob) {
      setSource(pdfUrl);
      return;
    }
    setSource(null);
    let live = true;
    blob.arrayBuffer().then(
      (bytes) => live && setSource({ data: new Uint8Array(bytes) }),
      () => live && onError(),
    );
    return () => {
      live = false;
    };
  }, [pdfUrl, onError]);
  return source;
}

function PdfViewerImpl({ pdfUrl }: PdfViewerProps) {
  const { t } = useTranslation();
  const [pageCount, setPageCount] = useState(0);
  const [page, setPage] = useState(1);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const [zoom, setZoom] = useState(DEFAULT_ZOOM);
  const [areaWidth, setAreaWidth] = useState(INITIAL_AREA_WIDTH);
  const [overviewOpen, setOverviewOpen] = useState(false);
  const [overview, setOverview] = useState<{ width: number; height: number }>(OVERVIEW_INITIAL);
  const [pdf, setPdf] = useState<PDFDocumentProxy | null>(null);
  const [overviewRoot, setOverviewRoot] = useState<HTMLDivElement | null>(null);
  const [area, setArea] = useState<HTMLDivElement | null>(null);
  const endResize = useRef<(() => void) | null>(null);

  useEffect(() => {
    if (!area || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      const w = entries[entries.length - 1]?.contentRect.width;
      if (w !== undefined) setAreaWidth(w);
    });
    observer.observe(area);
    return () => observer.disconnect();
  }, [area]);

  useEffect(() => () => endResize.current?.(), []);

  const goTo = useCallback((n: number) => setPage(clampPage(n, pageCount)), [pageCount]);

  const onLoadSuccess = useCallback((doc: PDFDocumentProxy) => {
    setLoading(false);
    if (doc.numPages < 1) {
      setFailed(true);
      return;
    }
    setPdf(doc);
    setPageCount(doc.numPages);
    setPage(1);
  }, []);
  const onLoadError = useCallback(() => {
    setLoading(false);
    setFailed(true);
  }, []);
  const source = usePdfSource(pdfUrl, onLoadError);

  const onWheel = (e: WheelEvent<HTMLDivElement>) => {
    const next = wheelTarget(e.deltaY, page, pageCount, zoom);
    if (next !== null) setPage(next);
  };

  const startOverviewResize = (e: React.MouseEvent) => {
    e.preventDefault();
    endResize.current?.();
    const start = { ...overview };
    const x0 = e.clientX;
    const y0 = e.clientY;
    const onMove = (m: MouseEvent) =>
      setOverview(
        overviewSize(start, m.clientX - x0, m.clientY - y0, { width: window.innerWidth, height: window.innerHeight }),
      );
    const stop = () => {
      document.removeEventListener("mousemove", onMove);
      document.removeEventListener("mouseup", stop);
      endResize.current = null;
    };
    document.addEventListener("mousemove", onMove);
    document.addEventListener("mouseup", stop);
    endResize.current = stop;
  };

  const atStart = page <= 1;
  const atEnd = page >= pageCount;
  const width = pageWidth(areaWidth, zoom);
  const loadingState = (
    <div
      role="status"
      aria-live="polite"
      className="flex flex-col items-center gap-3 py-12 text-sm text-muted-foreground"
    >
      <Spinner className="size-8" />
      {t("session.loadingDocument")}
    </div>
  );
  const errorText = (
    <p role="alert" className="py-12 text-center text-sm text-muted-foreground">
      {t("session.documentLoadError")}
    </p>
  );

  return (
    <TooltipProvider delayDuration={300}>
      <div className="flex h-full min-h-0 flex-col" data-pdf-viewer="">
        <div
          className="flex flex-none items-center justify-center gap-1 border-b border-border px-2 py-1"
          role="toolbar"
        >
          <ToolButton label={t("session.firstPage")} onClick={() => goTo(1)} disabled={atStart}>
            <ChevronFirstIcon className="size-4" />
          </ToolButton>
          <ToolButton label={t("session.previousPage")} onClick={() => goTo(page - 1)} disabled={atStart}>
            <ChevronLeftIcon className="size-4" />
          </ToolButton>
          <span className="min-w-16 text-center font-mono text-sm tabular-nums" data-page-indicator="">
            {loading || pageCount === 0 ? "..." : `${page} / ${pageCount}`}
          </span>
          <ToolButton label={t("session.nextPage")} onClick={() => goTo(page + 1)} disabled={atEnd}>
            <ChevronRightIcon className="size-4" />
          </ToolButton>
          <ToolButton label={t("session.lastPage")} onClick={() => goTo(pageCount)} disabled={atEnd}>
            <ChevronLastIcon className="size-4" />
          </ToolButton>
          <Popover open={overviewOpen} onOpenChange={setOverviewOpen}>
            <Tooltip>
              <TooltipTrigger asChild>
                <PopoverTrigger>
                  <Button
                    type="button"
                    variant="ghost"
                    size="icon-sm"
                    aria-label={t("session.pageOverview")}
                    className="size-8 min-h-0 min-w-0"
                  >
                    <LayoutGridIcon className="size-4" />
                  </Button>
                </PopoverTrigger>
              </TooltipTrigger>
              <TooltipContent side="bottom" sideOffset={4}>
                {t("session.pageOverview")}
              </TooltipContent>
            </Tooltip>
            <PopoverContent
              side="bottom"
              align="center"
              sideOffset={8}
              className="relative flex max-h-[70vh] max-w-[80vw] flex-col p-0"
              style={{ width: overview.width, height: overview.height }}
              aria-label={t("session.pageOverview")}
              data-page-overview=""
            >
              <div ref={setOverviewRoot} className="min-h-0 flex-1 overflow-auto p-3">
                <div className="grid gap-3" style={{ gridTemplateColumns: "repeat(auto-fill, minmax(88px, 88px))" }}>
                  {pdf &&
                    Array.from({ length: pageCount }, (_, i) => (
                      <Thumbnail
                        key={i + 1}
                        pdf={pdf}
                        pageNumber={i + 1}
                        current={page === i + 1}
                        root={overviewRoot}
                        onSelect={goTo}
                      />
                    ))}
                </div>
              </div>
              <div
                aria-hidden="true"
                data-overview-grip=""
                onMouseDown={startOverviewResize}
                className="absolute right-0 bottom-0 size-4 cursor-nwse-resize text-muted-foreground opacity-30 select-none hover:opacity-60"
              >
                <svg viewBox="0 0 16 16" className="size-4 fill-current">
                  <path d="M16 4 L16 16 L4 16 Z" />
                  <path d="M16 10 L16 16 L10 16 Z" opacity="0.6" />
                </svg>
              </div>
            </PopoverContent>
          </Popover>
          <span className="mx-1 h-5 w-px bg-border" aria-hidden="true" />
          <ToolButton label={t("session.zoomOut")} onClick={() => setZoom(zoomOut)}>
            <ZoomOutIcon className="size-4" />
          </ToolButton>
          <Tooltip>
            <TooltipTrigger asChild>
              <Button
                type="button"
                variant="ghost"
                size="sm"
                aria-label={t("session.resetZoom")}
                onClick={() => setZoom(DEFAULT_ZOOM)}
                className="min-w-14 font-mono tabular-nums"
              >
                {`${zoom}%`}
              </Button>
            </TooltipTrigger>
            <TooltipContent side="bottom" sideOffset={4}>
              {t("session.resetZoom")}
            </TooltipContent>
          </Tooltip>
          <ToolButton label={t("session.zoomIn")} onClick={() => setZoom(zoomIn)}>
            <ZoomInIcon className="size-4" />
          </ToolButton>
        </div>
        <div ref={setArea} onWheel={onWheel} className="min-h-0 flex-1 overflow-auto p-4" data-pdf-scroll="">
          {failed ? (
            errorText
          ) : source === null ? (
            loadingState
          ) : (
            <Document
              file={source}
              options={PDF_DOCUMENT_OPTIONS}
              onLoadSuccess={onLoadSuccess}
              onLoadError={onLoadError}
              onSourceError={onLoadError}
              loading={loadingState}
              error={errorText}
              className="flex w-max min-w-full justify-center"
            >
              {pageCount > 0 && (
                <Page
                  pageNumber={page}
                  width={width}
                  renderTextLayer
                  renderAnnotationLayer
                  loading={<PagePlaceholder width={width} />}
                  className="overflow-hidden rounded-md shadow-md"
                />
              )}
            </Document>
          )}
        </div>
      </div>
    </TooltipProvider>
  );
}

export const PdfViewer = memo(PdfViewerImpl);
