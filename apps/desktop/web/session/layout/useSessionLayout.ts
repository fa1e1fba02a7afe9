// The viewer's layout state: read per session type, stripped to what the
// session offers, written back only by an explicit save.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import {
  insertPane,
  layoutPaneIds,
  MIN_PANE_SIZE_PX,
  removePane,
  normaliseLayout,
  type LayoutTree,
} from "@shell/ui/panes/layoutTree";
import {
  defaultSessionLayout,
  readSavedLayout,
  stripUnavailable,
  withProNotesPanel,
  writeSavedLayout,
  type CaptionFontSize,
  type CaptionPosition,
  type DockPosition,
  type PanelAvailability,
  type SessionType,
} from "./sessionLayout";

export interface SessionLayoutOptions extends PanelAvailability {
  sessionType: SessionType;
  containerWidth: number;
  containerHeight: number;
}

interface Prefs {
  dock: DockPosition;
  showWaveform: boolean;
  abstractOpen: boolean;
  captionFontSize: CaptionFontSize;
  captionPosition: CaptionPosition;
  captionOverlayOverride: boolean | null;
}

export function useSessionLayout(o: SessionLayoutOptions) {
  const { t } = useTranslation();
  const { sessionType, containerWidth, containerHeight } = o;
  const availability: PanelAvailability = useMemo(
    () => ({
      isVideo: o.isVideo,
      isPdf: o.isPdf,
      hasProNotes: o.hasProNotes,
      showNotes: o.showNotes,
      showStudyAssistant: o.showStudyAssistant,
      isKestrum: o.isKestrum,
    }),
    [o.isVideo, o.isPdf, o.hasProNotes, o.showNotes, o.showStudyAssistant, o.isKestrum],
  );
  const live = useRef({ availability, containerWidth, containerHeight });
  live.current = { availability, containerWidth, containerHeight };

  const strip = useCallback((tree: unknown) => stripUnavailable(tree, live.current.availability), []);
  const defaultFor = useCallback(
    (type: SessionType) =>
      defaultSessionLayout(type, live.current.availability, live.current.containerWidth, live.current.containerHeight),
    [],
  );
  const defaultLayout = useMemo(
    () => defaultSessionLayout(sessionType, availability, containerWidth, containerHeight),
    [sessionType, availability, containerWidth, containerHeight],
  );

  const read = useCallback(
    (type: SessionType) => {
      const { saved, hasSavedLayout } = readSavedLayout(type);
      const { layout, proNotesChoiceSaved, ...prefs } = saved;
      return {
        tree: strip(layout ?? defaultFor(type)),
        prefs,
        hasSavedLayout,
        proNotesChoiceSaved,
        storedTree: layout,
      };
    },
    [strip, defaultFor],
  );

  const [initial] = useState(() => read(sessionType));
  const [panelLayout, setPanelLayout] = useState<LayoutTree>(initial.tree);
  const [prefs, setPrefs] = useState<Prefs>(initial.prefs);
  const [hasSavedLayout, setHasSavedLayout] = useState(initial.hasSavedLayout);
  const proNotesPlaced = useRef(false);
  const seenVideo = useRef(false);
  const seenKestrum = useRef(false);
  const currentType = useRef(sessionType);

  // A new session type reads every preference of that type again.
  useEffect(() => {
    if (currentType.current === sessionType) return;
    currentType.current = sessionType;
    const next = read(sessionType);
    setPanelLayout(next.tree);
    setPrefs(next.prefs);
    setHasSavedLayout(next.hasSavedLayout);
    proNotesPlaced.current = false;
  }, [sessionType, read]);

  useEffect(() => {
    if (!o.isVideo || seenVideo.current) return;
    seenVideo.current = true;
    if (!readSavedLayout(currentType.current).hasSavedLayout) setPanelLayout(defaultFor(currentType.current));
  }, [o.isVideo, defaultFor]);

  useEffect(() => {
    if (!o.isKestrum || seenKestrum.current) return;
    seenKestrum.current = true;
    if (!readSavedLayout(currentType.current).hasSavedLayout) setPanelLayout(defaultFor(currentType.current));
  }, [o.isKestrum, defaultFor]);

  useEffect(() => {
    if (!o.hasProNotes || proNotesPlaced.current) return;
    proNotesPlaced.current = true;
    const saved = read(currentType.current);
    if (!saved.hasSavedLayout) return setPanelLayout(defaultFor(currentType.current));
    if (saved.proNotesChoiceSaved) {
      if (layoutPaneIds(saved.tree).has("proNotes")) setPanelLayout(saved.tree);
      return;
    }
    setPanelLayout(strip(withProNotesPanel(saved.tree, live.current.containerWidth, live.current.containerHeight)));
  }, [o.hasProNotes, sessionType, read, strip, defaultFor]);

  // What the session offers changed: the current tree loses what it no longer offers.
  useEffect(() => {
    setPanelLayout((tree) => strip(tree));
  }, [availability, strip]);

  const saveLayout = useCallback(() => {
    if (panelLayout === null) return;
    const stored = readSavedLayout(currentType.current).saved;
    const wrote = writeSavedLayout(currentType.current, {
      layout: panelLayout,
      ...prefs,
      proNotesChoiceSaved: live.current.availability.hasProNotes || stored.proNotesChoiceSaved,
    });
    if (!wrote) return;
    setHasSavedLayout(true);
    toast.success(t("session.layoutSaved"));
  }, [panelLayout, prefs, t]);

  const loadSaved = useCallback(() => {
    const next = read(currentType.current);
    setPanelLayout(next.tree);
    setPrefs(next.prefs);
  }, [read]);

  const handleTogglePanel = useCallback((id: string) => {
    setPanelLayout((tree) => {
      if (layoutPaneIds(tree).has(id)) return normaliseLayout(removePane(tree, id));
      if (tree === null) return id;
      const { containerWidth: w, containerHeight: h } = live.current;
      return insertPane(tree, id, w, h, MIN_PANE_SIZE_PX, MIN_PANE_SIZE_PX);
    });
  }, []);

  const set =
    <K extends keyof Prefs>(key: K) =>
    (value: Prefs[K]) =>
      setPrefs((p) => ({ ...p, [key]: value }));
  const setters = useMemo(
    () => ({
      setDockPosition: set("dock"),
      setShowWaveform: set("showWaveform"),
      setAbstractOpen: set("abstractOpen"),
      setCaptionFontSize: set("captionFontSize"),
      setCaptionPosition: set("captionPosition"),
      setCaptionOverlayOverride: set("captionOverlayOverride"),
    }),
    [],
  );
  const activePanelIds = useMemo(() => [...layoutPaneIds(panelLayout)], [panelLayout]);

  return {
    defaultLayout,
    panelLayout,
    setPanelLayout,
    activePanelIds,
    dockPosition: prefs.dock,
    isDocked: prefs.dock !== "floating",
    showWaveform: prefs.showWaveform,
    abstractOpen: prefs.abstractOpen,
    captionFontSize: prefs.captionFontSize,
    captionPosition: prefs.captionPosition,
    captionOverlayOverride: prefs.captionOverlayOverride,
    hasSavedLayout,
    saveLayout,
    loadSaved,
    handleTogglePanel,
    stripUnavailablePanels: strip,
    ...setters,
  };
}
export type SessionLayoutState = ReturnType<typeof useSessionLayout>;
