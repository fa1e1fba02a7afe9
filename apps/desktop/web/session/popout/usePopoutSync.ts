// The main window's side of the pop-outs of one session: the popped list,
// opening and taking back windows, the greeting and farewell, snapshots to
// the pop-outs and the requests they send.
import { useCallback, useEffect, useMemo, useRef } from "react";
import type { z } from "zod";
import { useShallow } from "zustand/react/shallow";
import { useTranslation } from "@shell/i18n";
import { useZoomStore } from "@shell/zoom/zoomStore";
import type { Bookmark, BookmarkColour } from "../bookmarks";
import { usePopoutPlatform } from "./platform";
import { popoutWindowLabel } from "./popoutWindow";
import { usePoppedPanelsStore } from "./poppedPanelsStore";
import {
  addBookmarkRequestSchema,
  addToNotesRequestSchema,
  bookmarkColourChangeSchema,
  bookmarkRemoveSchema,
  createSnapshotOrder,
  fromPopout,
  isPanelId,
  POPOUT_PANEL_LABEL_KEYS,
  PopoutEventNames,
  popoutLifecycleSchema,
  PROTOCOL_VERSION,
  seekRequestSchema,
  type PanelId,
  type PlaybackState,
  type PopoutLifecycle,
  type SnapshotSlices,
  type TranscriptPrefs,
} from "./protocol";
import { holdSubscription } from "./shell";

export interface PopoutSync {
  poppedPanelIds: readonly PanelId[];
  /** Whether panels offer a separate-window button at all (inside the desktop shell). */
  canPopOut: boolean;
  onPopOut(panelId: string): void;
  onBringBack(panelId: string): void;
  onFocusPopout(panelId: string): void;
  broadcastPlaybackState(state: PlaybackState): void;
  broadcastBookmarks(bookmarks: readonly Bookmark[]): void;
  broadcastTranscriptConfig(prefs: TranscriptPrefs): void;
  broadcastSessionSnapshot(slices: SnapshotSlices): void;
  broadcastNotesInsert(html: string): void;
  subscribeSeekRequest(handler: (timeMs: number) => void): () => void;
  subscribeAddBookmark(handler: () => void): () => void;
  subscribeAddToNotesRequest(handler: (html: string) => void): () => void;
  subscribeBookmarkRemove(handler: (bookmarkId: string) => void): () => void;
  subscribeBookmarkColour(handler: (bookmarkId: string, colour: BookmarkColour) => void): () => void;
  subscribeReady(handler: () => void): () => void;
}

export function usePopoutSync(sessionId: string, sessionTitle: string): PopoutSync {
  const { t } = useTranslation();
  const { windows, bus } = usePopoutPlatform();
  const poppedPanelIds = usePoppedPanelsStore(
    useShallow((s) => s.popped.filter((e) => e.sessionId === sessionId).map((e) => e.panelId)),
  );
  const title = useRef(sessionTitle);
  title.current = sessionTitle;
  const translate = useRef(t);
  translate.current = t;

  // Greeting once the lifecycle subscription is up; farewell when the viewer leaves the session.
  useEffect(() => {
    let gone = false;
    const store = usePoppedPanelsStore.getState;
    const pending = bus.listenValidated(PopoutEventNames.lifecycle, popoutLifecycleSchema, (p: PopoutLifecycle) => {
      if (p.sessionId !== sessionId || !fromPopout(p)) return;
      if (p.state === "closed") store().markRestored(p.sessionId, p.panelId);
      else store().markPoppedOut(p.sessionId, p.panelId);
    });
    const stop = holdSubscription(pending);
    void pending.then(async () => {
      if (gone) return;
      await bus.broadcastEvent(PopoutEventNames.hello, { sessionId });
      const entries = store().popped;
      const open = await Promise.all(entries.map((e) => windows.isPopoutWindowOpen(e.sessionId, e.panelId)));
      entries.forEach((e, i) => {
        if (!open[i]) store().markRestored(e.sessionId, e.panelId);
      });
    });
    return () => {
      gone = true;
      stop();
      void bus.broadcastEvent(PopoutEventNames.goodbye, { sessionId });
    };
  }, [sessionId, bus, windows]);

  const actions = useMemo(() => {
    const store = usePoppedPanelsStore.getState;
    const order = createSnapshotOrder();
    const snapshot = (slices: SnapshotSlices) =>
      void bus.broadcastEvent(PopoutEventNames.sessionState, {
        protocolVersion: PROTOCOL_VERSION,
        sessionId,
        order: order(),
        ...slices,
      });
    function request<T extends { sessionId: string; sourceLabel?: string }>(
      event: string,
      schema: z.ZodType<T>,
      handler: (payload: T) => void,
    ): () => void {
      return holdSubscription(
        bus.listenValidated(event, schema, (p) => {
          if (p.sessionId === sessionId && fromPopout(p)) handler(p);
        }),
      );
    }
    return {
      canPopOut: bus.getCurrentWindowLabel() !== null,
      onPopOut(panelId) {
        if (!isPanelId(panelId)) return;
        store().markPoppedOut(sessionId, panelId);
        const label = translate.current(POPOUT_PANEL_LABEL_KEYS[panelId]);
        windows
          .openPopoutWindow({
            sessionId,
            panelId,
            title: `${label} — ${title.current}`,
            zoomFactor: useZoomStore.getState().zoomLevel / 100,
          })
          .catch(() => store().markRestored(sessionId, panelId));
      },
      onBringBack(panelId) {
        if (!isPanelId(panelId)) return;
        store().markRestored(sessionId, panelId);
        void windows.closePopoutWindow(sessionId, panelId);
      },
      onFocusPopout(panelId) {
        if (isPanelId(panelId)) void windows.focusPopoutWindow(sessionId, panelId);
      },
      broadcastPlaybackState: (playback) => snapshot({ playback }),
      broadcastBookmarks: (bookmarks) => snapshot({ bookmarks: [...bookmarks] }),
      broadcastTranscriptConfig: (transcript) => snapshot({ transcript }),
      broadcastSessionSnapshot: snapshot,
      broadcastNotesInsert: (html) =>
        void bus.emitToWindow(popoutWindowLabel(sessionId, "notes"), PopoutEventNames.notesInsert, { sessionId, html }),
      subscribeSeekRequest: (handler) =>
        request(PopoutEventNames.seekRequest, seekRequestSchema, (p) => handler(p.timeMs)),
      subscribeAddBookmark: (handler) =>
        request(PopoutEventNames.addBookmark, addBookmarkRequestSchema, () => handler()),
      subscribeAddToNotesRequest: (handler) =>
        request(PopoutEventNames.addToNotesRequest, addToNotesRequestSchema, (p) => handler(p.html)),
      subscribeBookmarkRemove: (handler) =>
        request(PopoutEventNames.bookmarkRemove, bookmarkRemoveSchema, (p) => handler(p.bookmarkId)),
      subscribeBookmarkColour: (handler) =>
        request(PopoutEventNames.bookmarkColour, bookmarkColourChangeSchema, (p) => handler(p.bookmarkId, p.colour)),
      subscribeReady: (handler) =>
        request(PopoutEventNames.lifecycle, popoutLifecycleSchema, (p) => {
          if (p.state === "ready") handler();
        }),
    } satisfies Omit<PopoutSync, "poppedPanelIds">;
  }, [sessionId, bus, windows]);
  return useMemo(() => ({ ...actions, poppedPanelIds }), [actions, poppedPanelIds]);
}

/** The popped panels' announcement: the first newly out, else the first back; cleared after 3 s. */
export function usePopoutAnnouncement(poppedPanelIds: readonly PanelId[], setText: (text: string) => void): void {
  const { t } = useTranslation();
  const previous = useRef(poppedPanelIds);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const clear = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setText(""), 3000);
  }, [setText]);
  useEffect(() => {
    const before = previous.current;
    previous.current = poppedPanelIds;
    const out = poppedPanelIds.find((id) => !before.includes(id));
    const back = before.find((id) => !poppedPanelIds.includes(id));
    const name = (id: PanelId) => t(POPOUT_PANEL_LABEL_KEYS[id]);
    if (out) setText(t("session.panelPoppedOutAnnounce", { name: name(out) }));
    else if (back) setText(t("session.panelRestoredAnnounce", { name: name(back) }));
    else return;
    clear();
  }, [poppedPanelIds, t, setText, clear]);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
}
