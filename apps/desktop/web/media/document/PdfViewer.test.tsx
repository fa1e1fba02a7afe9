import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "@shell/i18n";
import { PdfViewer } from "./";

// The renderer stand-in: the address names the outcome, pages draw as boxes of their width.
vi.mock("react-pdf", async () => {
  const { useEffect, useState } = await import("react");
  const pages: Record<string, number> = { "three.pdf": 3, "one.pdf": 1, "empty.pdf": 0 };
  function Document(props: {
    file: string;
    onLoadSuccess(doc: { numPages: number }): void;
    onLoadError(e: Error): void;
    loading: React.ReactNode;
    children?: React.ReactNode;
  }) {
    const count = pages[props.file];
    const [loaded, setLoaded] = useState(false);
    useEffect(() => {
      const timer = setTimeout(() => {
        if (count === undefined) props.onLoadError(new Error("Missing PDF"));
        else {
          setLoaded(true);
          props.onLoadSuccess({ numPages: count });
        }
      }, 0);
      return () => clearTimeout(timer);
      // eslint-disable-next-line react-hooks/exhaustive-deps -- the stand-in loads once per file, as the real one does
    }, [props.file]);
    return <div data-testid="document">{loaded ? props.children : props.loading}</div>;
  }
  function Page(props: { pageNumber: number; width: number; renderTextLayer?: boolean; pdf?: unknown }) {
    return (
      <div
        data-testid={props.pdf ? "thumbnail-page" : "page"}
        data-page={props.pageNumber}
        data-width={props.width}
        data-text={String(props.renderTextLayer)}
      />
    );
  }
  return { Document, Page, pdfjs: { GlobalWorkerOptions: {} } };
});

class FakeResizeObserver {
  static all: FakeResizeObserver[] = [];
  constructor(private readonly cb: ResizeObserverCallback) {
    FakeResizeObserver.all.push(this);
  }
  target: Element | null = null;
  observe(el: Element) {
    this.target = el;
  }
  unobserve() {}
  disconnect() {
    this.target = null;
  }
  static resize(width: number) {
    for (const o of FakeResizeObserver.all) {
      if (o.target)
        o.cb([{ contentRect: { width, height: 500 } } as ResizeObserverEntry], o as unknown as ResizeObserver);
    }
  }
}

beforeEach(() => {
  FakeResizeObserver.all = [];
  vi.stubGlobal("ResizeObserver", FakeResizeObserver);
});
afterEach(() => vi.unstubAllGlobals());

async function open(url: string) {
  const view = render(<PdfViewer pdfUrl={url} />);
  await act(() => new Promise((r) => setTimeout(r, 5)));
  return view;
}

const button = (name: string) => screen.getByRole("button", { name });
const indicator = () => document.querySelector("[data-page-indicator]")!.textContent;
const shownPage = () => screen.getByTestId("page");
const NAV = ["First page", "Previous page", "Next page", "Last page"];
const wheel = (deltaY: number) => fireEvent.wheel(document.querySelector("[data-pdf-scroll]")!, { deltaY });

describe("PdfViewer", () => {
  it("steps the zoom down to 50 and up to 300, and the zoom button resets to 100", async () => {
    await open("three.pdf");
    const seen = [];
    for (let i = 0; i < 3; i++) {
      fireEvent.click(button("Zoom out"));
      seen.push(button("Reset zoom").textContent);
    }
    expect(seen).toEqual(["75%", "50%", "50%"]);
    fireEvent.click(button("Reset zoom"));
    for (let i = 0; i < 3; i++) fireEvent.click(button("Zoom in"));
    expect(button("Reset zoom").textContent).toBe("200%");
    const up = [];
    for (let i = 0; i < 2; i++) {
      fireEvent.click(button("Zoom in"));
      up.push(button("Reset zoom").textContent);
    }
    expect(up).toEqual(["300%", "300%"]);
  });

  it.each([
    [100, 0, 600],
    [50, 2, 300],
    [300, -5, 1800],
  ])("at %s %% (%s steps from 100) a 632 px content box draws the page %s px wide", async (_zoom, steps, width) => {
    await open("three.pdf");
    expect(shownPage().dataset.width).toBe(String(568));
    act(() => FakeResizeObserver.resize(632));
    const name = steps > 0 ? "Zoom out" : "Zoom in";
    const clicks = steps > 0 ? steps : steps < 0 ? 4 : 0;
    for (let i = 0; i < clicks; i++) fireEvent.click(button(name));
    expect(shownPage().dataset.width).toBe(String(width));
    expect(shownPage().dataset.text).toBe("true");
  });

  it("pages with the wheel beyond ±30 only, stops at the ends, and never above 100 %", async () => {
    await open("three.pdf");
    expect(indicator()).toBe("1 / 3");
    wheel(30);
    wheel(-31);
    expect(indicator()).toBe("1 / 3");
    wheel(31);
    expect(indicator()).toBe("2 / 3");
    wheel(-30);
    expect(indicator()).toBe("2 / 3");
    wheel(120);
    wheel(31);
    expect(indicator()).toBe("3 / 3");
    wheel(-31);
    expect(indicator()).toBe("2 / 3");
    fireEvent.click(button("Zoom in"));
    wheel(200);
    expect(indicator()).toBe("2 / 3");
    fireEvent.click(button("Zoom out"));
    wheel(200);
    expect(indicator()).toBe("3 / 3");
  });

  it("navigates with the four buttons, disabling them at the ends", async () => {
    await open("three.pdf");
    expect(NAV.map((n) => (button(n) as HTMLButtonElement).disabled)).toEqual([true, true, false, false]);
    fireEvent.click(button("Last page"));
    expect(indicator()).toBe("3 / 3");
    expect(shownPage().dataset.page).toBe("3");
    expect(NAV.map((n) => (button(n) as HTMLButtonElement).disabled)).toEqual([false, false, true, true]);
    fireEvent.click(button("Previous page"));
    expect(indicator()).toBe("2 / 3");
  });

  it("a one-page document has every navigation button disabled and the wheel does nothing", async () => {
    await open("one.pdf");
    expect(indicator()).toBe("1 / 1");
    expect(NAV.every((n) => (button(n) as HTMLButtonElement).disabled)).toBe(true);
    wheel(100);
    expect(indicator()).toBe("1 / 1");
  });

  it.each(["missing.pdf", "empty.pdf"])("%s shows the error state with navigation disabled", async (url) => {
    await open(url);
    expect(screen.getByRole("alert")).toHaveTextContent("The document could not be loaded.");
    expect(indicator()).toBe("...");
    expect(NAV.every((n) => (button(n) as HTMLButtonElement).disabled)).toBe(true);
    expect(screen.queryByTestId("page")).toBeNull();
    fireEvent.click(button("Zoom in"));
    expect(button("Reset zoom").textContent).toBe("125%");
  });

  it("shows the loading state until the document has loaded", () => {
    render(<PdfViewer pdfUrl="three.pdf" />);
    expect(screen.getByRole("status")).toHaveTextContent("Loading document...");
    expect(indicator()).toBe("...");
  });
});

describe("page overview", () => {
  async function openOverview() {
    const view = await open("three.pdf");
    fireEvent.click(button("Page overview"));
    return Object.assign(document.querySelector<HTMLElement>("[data-page-overview]")!, { view });
  }

  it("lists every page, rings the current one, and stays open after a choice", async () => {
    const overview = await openOverview();
    const thumbs = within(overview).getAllByRole("button");
    expect(thumbs.map((b) => b.textContent)).toEqual(["1", "2", "3"]);
    expect(thumbs[0]).toHaveAttribute("aria-current", "page");
    expect(
      within(overview)
        .getAllByTestId("thumbnail-page")
        .map((p) => [p.dataset.width, p.dataset.text]),
    ).toEqual([
      ["80", "false"],
      ["80", "false"],
      ["80", "false"],
    ]);
    fireEvent.click(thumbs[2]!);
    expect(indicator()).toBe("3 / 3");
    expect(document.querySelector("[data-page-overview]")).not.toBeNull();
    expect(within(overview).getByRole("button", { name: "3" })).toHaveAttribute("aria-current", "page");
  });

  it("its grip resizes within 200 px and 70 % of the window, and its listeners go with the viewer", async () => {
    const overview = await openOverview();
    const grip = overview.querySelector("[data-overview-grip]")!;
    expect([overview.style.width, overview.style.height]).toEqual(["400px", "300px"]);
    const press = fireEvent.mouseDown(grip, { clientX: 500, clientY: 300 });
    expect(press).toBe(false);
    fireEvent.mouseMove(document, { clientX: -2000, clientY: 5000 });
    expect(overview.style.width).toBe("200px");
    expect(overview.style.height).toBe(`${0.7 * window.innerHeight}px`);
    fireEvent.mouseMove(document, { clientX: 550, clientY: 310 });
    expect([overview.style.width, overview.style.height]).toEqual(["450px", "310px"]);
    fireEvent.mouseUp(document);
    fireEvent.mouseMove(document, { clientX: 700, clientY: 300 });
    expect(overview.style.width).toBe("450px");

    const remove = vi.spyOn(document, "removeEventListener");
    fireEvent.mouseDown(grip, { clientX: 0, clientY: 0 });
    overview.view.unmount();
    expect(remove.mock.calls.map((c) => c[0])).toEqual(expect.arrayContaining(["mousemove", "mouseup"]));
  });
});
