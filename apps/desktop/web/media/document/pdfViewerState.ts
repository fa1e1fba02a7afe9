// The PDF viewer's arithmetic, apart from drawing.

export const ZOOM_STEPS = [50, 75, 100, 125, 150, 200, 300] as const;
export const DEFAULT_ZOOM = 100;
export const INITIAL_AREA_WIDTH = 600;
/** The page is this much narrower than the scroll area's content box at 100 %. */
export const PAGE_GUTTER_PX = 32;
/** A wheel turn must go beyond this to page. */
export const WHEEL_PAGE_DELTA = 30;
export const THUMBNAIL_WIDTH = 80;
export const OVERVIEW_INITIAL = { width: 400, height: 300 } as const;
export const OVERVIEW_MIN = { width: 200, height: 150 } as const;
export const OVERVIEW_MAX_SHARE = { width: 0.8, height: 0.7 } as const;

export function clampPage(requested: number, pageCount: number): number {
  if (pageCount <= 0 || !Number.isFinite(requested)) return 1;
  return Math.min(Math.max(1, Math.round(requested)), pageCount);
}

export function zoomIn(zoom: number): number {
  return ZOOM_STEPS.find((s) => s > zoom) ?? ZOOM_STEPS[ZOOM_STEPS.length - 1]!;
}

export function zoomOut(zoom: number): number {
  return [...ZOOM_STEPS].reverse().find((s) => s < zoom) ?? ZOOM_STEPS[0];
}

export function pageWidth(areaWidth: number, zoom: number): number {
  return Math.max(1, Math.round(((areaWidth - PAGE_GUTTER_PX) * zoom) / 100));
}

/** The page a wheel turn leads to, or null when the wheel only scrolls. */
export function wheelTarget(deltaY: number, page: number, pageCount: number, zoom: number): number | null {
  if (pageCount <= 1 || zoom > DEFAULT_ZOOM) return null;
  if (deltaY > WHEEL_PAGE_DELTA && page < pageCount) return page + 1;
  if (deltaY < -WHEEL_PAGE_DELTA && page > 1) return page - 1;
  return null;
}

export function overviewSize(
  start: { width: number; height: number },
  dx: number,
  dy: number,
  windowSize: { width: number; height: number },
): { width: number; height: number } {
  const clamp = (v: number, min: number, max: number) => Math.min(Math.max(v, min), Math.max(min, max));
  return {
    width: clamp(start.width + dx, OVERVIEW_MIN.width, OVERVIEW_MAX_SHARE.width * windowSize.width),
    height: clamp(start.height + dy, OVERVIEW_MIN.height, OVERVIEW_MAX_SHARE.height * windowSize.height),
  };
}
