export {
  convertSlidesToPdf,
  formatMegabytes,
  isPdfFileName,
  isSupportedSlideFile,
  SLIDE_FILE_ACCEPT,
  SLIDES_MAX_BYTES,
  SlidesApi,
  splitFileName,
  type SlideDeckStatus,
} from "./slides";
export { useSlideDeck, type SlideDeck } from "./useSlideDeck";
export { namedSlideFile, SlideDeckPanel, type SlideDeckPanelHandle, type SlideDeckPanelProps } from "./SlideDeckPanel";
