// The areas' parts in the development gallery: the PDF viewer, the slide
// deck's four states, a floating toolbar in nudge mode and a pane layout.
import { useEffect, useState, type ReactNode } from "react";
import { PauseIcon, SquareIcon } from "lucide-react";
import { Button } from "@shell/ui/button";
import { PaneLayout } from "@shell/ui/panes/PaneLayout";
import { guardLayoutResize, layoutPaneIds, normaliseLayout, type LayoutTree } from "@shell/ui/panes/layoutTree";
import { SlideDeckPanel } from "../recording/slides";
import { createLocalPdfUrl, PdfViewer, revokeLocalPdfUrl } from "../media/document";
import { FloatingToolbar, ToolbarNudgeControl, useDraggableToolbar, useToolbarNudge } from "@shell/ui/toolbar";
import sampleSlides from "./sample-slides.pdf?url";

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-3" data-gallery-section={title}>
      <h2 className="font-heading text-xl font-semibold">{title}</h2>
      {children}
    </section>
  );
}

function ToolbarSample() {
  const toolbar = useDraggableToolbar();
  const nudge = useToolbarNudge(toolbar, { floating: true });
  const { setNudgeMode } = nudge;
  useEffect(() => setNudgeMode(true), [setNudgeMode]);
  return (
    <div
      ref={(el) => {
        toolbar.containerRef.current = el;
      }}
      className="relative h-56 overflow-hidden rounded-xl border bg-surface-sunken"
      data-gallery="toolbar"
    >
      <FloatingToolbar toolbar={toolbar} bottomPercent={15} label="Recording controls">
        <ToolbarNudgeControl nudge={nudge} />
        <span className="font-mono text-sm tabular-nums">12:34</span>
        <Button size="sm" variant="outline">
          <PauseIcon data-icon="inline-start" /> Pause
        </Button>
        <Button size="sm" variant="destructive">
          <SquareIcon data-icon="inline-start" /> Stop
        </Button>
      </FloatingToolbar>
    </div>
  );
}

// A stored tree as a saved layout may hold it: all four kinds at once.
const STORED_LAYOUT: LayoutTree = {
  direction: "row",
  first: {
    type: "split",
    direction: "column",
    children: ["transcript", { type: "tabs", tabs: ["bookmarks", "files"], activeTabIndex: 1 }],
    splitPercentages: [60, 40],
  },
  second: { direction: "column", first: "notes", second: "slides", splitPercentage: 55 },
  splitPercentage: 50,
};

const PANE_TITLES: Record<string, string> = {
  transcript: "Transcript",
  bookmarks: "Bookmarks",
  files: "Files",
  notes: "Notes",
  slides: "Slides",
};

declare global {
  interface Window {
    __galleryLayouts?: unknown[];
  }
}

function LayoutSample() {
  const [tree, setTree] = useState<LayoutTree>(STORED_LAYOUT);
  const width = 1100;
  const height = 420;
  return (
    <div className="relative rounded-xl border" style={{ height }} data-gallery="pane-layout">
      <PaneLayout
        value={tree}
        minSharePercent={15}
        layoutId="gallery"
        paneTitle={(id) => PANE_TITLES[id] ?? id}
        renderTitleBar={(id) => <span>{PANE_TITLES[id] ?? id}</span>}
        renderPane={(id) => <div className="p-3 text-sm text-muted-foreground">{PANE_TITLES[id] ?? id} pane</div>}
        onChange={(next) => {
          (window.__galleryLayouts ??= []).push(next);
          setTree((shown) => guardLayoutResize(normaliseLayout(next), shown, width, height, 100, 60));
        }}
      />
      <output className="sr-only" data-gallery="pane-ids">
        {[...layoutPaneIds(tree)].join(",")}
      </output>
    </div>
  );
}

// What a failed conversion may answer: bytes that are no PDF at all.
const NOT_A_PDF = createLocalPdfUrl(new Blob(["<html>Bad gateway</html>"], { type: "application/pdf" }));

/** The sample as a deck picked from disk would be: a PDF behind an object URL made on this page. */
function useLocalSample(): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    let made: string | null = null;
    void fetch(sampleSlides)
      .then((r) => r.blob())
      .then((b) => setUrl((made = createLocalPdfUrl(b))));
    return () => {
      if (made) revokeLocalPdfUrl(made);
    };
  }, []);
  return url;
}

export function AreaGallery() {
  const localSample = useLocalSample();
  return (
    <div className="flex flex-col gap-8">
      <Section title="PDF viewer">
        <div className="h-[560px] overflow-hidden rounded-xl border bg-card" data-gallery="pdf-viewer">
          <PdfViewer pdfUrl={sampleSlides} />
        </div>
      </Section>
      <Section title="Slide deck">
        <div className="grid grid-cols-2 gap-4">
          {(["idle", "converting", "error"] as const).map((status) => (
            <div key={status} className="h-72 rounded-xl border bg-card" data-gallery={`slides-${status}`}>
              <SlideDeckPanel status={status} pdfUrl={null} fileName="Lecture 4 - Forces.pptx" onPickFile={() => {}} />
            </div>
          ))}
          <div className="h-72 overflow-hidden rounded-xl border bg-card" data-gallery="slides-ready">
            <SlideDeckPanel
              status={localSample ? "ready" : "converting"}
              pdfUrl={localSample}
              fileName="Lecture 4 - Forces.pptx"
              onPickFile={() => {}}
            />
          </div>
          <div className="col-span-2 h-40 overflow-hidden rounded-xl border bg-card" data-gallery="slides-not-pdf">
            <SlideDeckPanel status="ready" pdfUrl={NOT_A_PDF} fileName="Lecture 5.pptx" onPickFile={() => {}} />
          </div>
        </div>
      </Section>
      <Section title="Floating toolbar">
        <ToolbarSample />
      </Section>
      <Section title="Pane layout">
        <LayoutSample />
      </Section>
    </div>
  );
}
