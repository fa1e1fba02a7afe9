// The session data of the viewer and of each panel window: one load per id,
// the actions over the loaded session and the values derived from it.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { useTranslation } from "@shell/i18n";
import { useAuthStore } from "@shell/auth/authStore";
import { appConfig } from "@shell/config/env";
import { useNoteTakerMode } from "@shell/layout/frameHooks";
import type { User } from "@shell/auth/types";
import { createLogger } from "@shell/lib/logger";
import { getPrefetchedSession, invalidatePrefetchedSession } from "../../data/sessions/sessionQueries";
import { getAgentToken } from "../../notes";
import { deleteUpload } from "../../data/uploads/uploadsApi";
import { uploadSupplementaryFile } from "../../data/uploads/multipartUpload";
import { listBookmarks, useBookmarkActions, type Bookmark, type BookmarkActions } from "../bookmarks";
import {
  fetchSessionDetail,
  getUploadPresignedUrl,
  loadRecordingWords,
  proNotesOrderForNoteTaker,
  type SessionDetail,
} from "../../data/sessionDetail/sessionMedia";
import { speakerMaps, useSpeakerCustomisationStore } from "../words/speakerStore";
import { INITIAL_SESSION_DATA, loadSessionData, type SessionDataState, type SessionLoadDeps } from "./loadSession";

/** The session page's supplementary files; each call fails when the service refuses it. */
export interface SupplementActions {
  /** Sends the file in parts and re-reads the session; answers the new upload's id. */
  onUpload(
    file: File,
    onProgress?: (current: number, total: number) => void,
    onCreated?: (uploadId: string) => void,
  ): Promise<string>;
  onDelete(uploadId: string): Promise<void>;
  /** A presigned address of the stored file. */
  onDownload(uploadId: string): Promise<string>;
}

const log = createLogger("SessionData");

export interface SpeakerConfig {
  names: Record<string, string>;
  colours: Record<string, string>;
  onRename(speakerId: string, name: string): void;
  onRecolour(speakerId: string, colour: string): void;
}

export interface Collaboration {
  serverUrl: string;
  userName: string;
}

/** The upload engine's calls the supplementary files go through (tests swap them). */
export interface SupplementTransfers {
  upload(input: {
    sessionId: string;
    file: File;
    onProgress?: (current: number, total: number) => void;
    onCreated?: (uploadId: string) => void;
  }): Promise<string>;
  remove(uploadId: string): Promise<void>;
}

export const defaultSupplementTransfers: SupplementTransfers = {
  upload: uploadSupplementaryFile,
  remove: deleteUpload,
};

export const defaultLoadDeps: Omit<SessionLoadDeps, "userId" | "translate" | "onDocumentUrlFailed"> = {
  fetchSessionDetail,
  getPrefetchedSession,
  getUploadPresignedUrl,
  listBookmarks,
  loadRecordingWords,
};

/**
 * Loads the session of `sessionId`. A new id clears what belonged to the old
 * one as its load starts, so nothing reaches the previous session's upload.
 */
export function useSessionLoad(sessionId: string, deps: Partial<SessionLoadDeps> = {}) {
  const { t } = useTranslation();
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const [state, setState] = useState<SessionDataState>(INITIAL_SESSION_DATA);
  const depsRef = useRef(deps);
  depsRef.current = deps;
  const tRef = useRef(t);
  tRef.current = t;

  useEffect(() => {
    let abandoned = false;
    setState(INITIAL_SESSION_DATA);
    void loadSessionData(
      sessionId,
      {
        ...defaultLoadDeps,
        userId,
        translate: (key) => tRef.current(key),
        onDocumentUrlFailed: () => toast.error(tRef.current("toast.documentLoadFailed")),
        ...depsRef.current,
      },
      (patch) => {
        if (!abandoned) setState((s) => ({ ...s, ...patch }));
      },
      () => abandoned,
    );
    return () => {
      abandoned = true;
    };
  }, [sessionId, userId]);

  const setSession = useCallback((session: SessionDetail | null) => setState((s) => ({ ...s, session })), []);
  return { ...state, setSession };
}

export { useNoteTakerMode };

export function collaborationFor(user: User | null, serverUrl = appConfig.collabServerUrl): Collaboration | null {
  return serverUrl ? { serverUrl, userName: user?.name?.fullName || "Anonymous" } : null;
}

export interface DerivedSessionValues {
  readOnly: boolean;
  canRename: boolean;
  sharedSessionId: string | null;
  isKestrum: boolean;
  noteTakerMode: boolean;
  noteTakerOrderId: string | null;
  backTarget: "/notetaker-dashboard" | "/dashboard";
  hasProNotes: boolean;
}

export function deriveSessionValues(
  session: SessionDetail | null,
  userId: string | null,
  noteTakerFlag: boolean,
): DerivedSessionValues {
  const noteTakerMode = noteTakerFlag || (!!session && !!userId && session.noteTakerId === userId);
  return {
    readOnly: !session || !userId ? true : session.isShared && session.userId !== userId,
    canRename: !!session && !!userId && session.userId === userId,
    sharedSessionId: session?.isShared && userId ? `${session.id}-${userId}` : null,
    isKestrum:
      !!session && (session.kestrumHardwareId !== null || session.uploads.some((u) => u.uploadSource === "kestrum")),
    noteTakerMode,
    noteTakerOrderId: noteTakerMode && session ? (proNotesOrderForNoteTaker(session.orders, userId)?.id ?? null) : null,
    backTarget: noteTakerMode ? "/notetaker-dashboard" : "/dashboard",
    hasProNotes: !!session?.orders.some((o) => o.orderType === "pro-notes" && o.orderStatus === "completed"),
  };
}

const NO_BOOKMARKS: Bookmark[] = [];

/** The bookmarks, speakers and supplementary files of the loaded session. */
export function useSessionActions(
  sessionId: string,
  data: ReturnType<typeof useSessionLoad>,
  transfers: SupplementTransfers = defaultSupplementTransfers,
) {
  const { setSession } = data;
  const bookmarkActions: BookmarkActions = useBookmarkActions({
    uploadId: data.loading ? null : data.recordingUploadId,
    initial: data.loading ? NO_BOOKMARKS : data.bookmarks,
  });
  const customisations = useSpeakerCustomisationStore((s) => s.customisations);
  const setSpeakerName = useSpeakerCustomisationStore((s) => s.setSpeakerName);
  const setSpeakerColour = useSpeakerCustomisationStore((s) => s.setSpeakerColour);
  const maps = useMemo(() => speakerMaps(customisations, sessionId), [customisations, sessionId]);
  const speakerConfig: SpeakerConfig = useMemo(
    () => ({
      ...maps,
      onRename: (speakerId, name) => setSpeakerName(sessionId, speakerId, name),
      onRecolour: (speakerId, colour) => setSpeakerColour(sessionId, speakerId, colour),
    }),
    [maps, sessionId, setSpeakerName, setSpeakerColour],
  );
  const supplementsActions: SupplementActions = useMemo(() => {
    // The file is stored or gone by now: a failed re-read must not report the change as failed.
    const refetch = async () => {
      invalidatePrefetchedSession(sessionId);
      try {
        setSession(await fetchSessionDetail(sessionId));
      } catch (error) {
        log.warn("Could not refresh the session after a supplementary change", error);
      }
    };
    return {
      onUpload: async (file, onProgress, onCreated) => {
        const id = await transfers.upload({ sessionId, file, onProgress, onCreated });
        await refetch();
        return id;
      },
      onDelete: async (uploadId) => {
        await transfers.remove(uploadId);
        await refetch();
      },
      onDownload: (uploadId) => getUploadPresignedUrl(uploadId),
    };
  }, [sessionId, setSession, transfers]);
  const handleGetAgentToken = useCallback(async () => {
    const answer = await getAgentToken(sessionId);
    return { token: answer.token, agentId: answer.agent.elevenLabsAgentId };
  }, [sessionId]);
  return { bookmarkActions, speakerConfig, supplementsActions, handleGetAgentToken };
}

/** The session data record of a panel window. */
export function useSessionData(sessionId: string) {
  const user = useAuthStore((s) => s.user);
  const noteTakerMode = useNoteTakerMode();
  const data = useSessionLoad(sessionId);
  const actions = useSessionActions(sessionId, data);
  return {
    user,
    noteTakerMode,
    session: data.session,
    setSession: data.setSession,
    transcript: data.transcript,
    transcriptUnreadable: data.transcriptUnreadable,
    abstract: data.abstract,
    keywords: data.keywords,
    audioUrl: data.audioUrl,
    pdfUrl: data.pdfUrl,
    isVideo: data.isVideo,
    isPdf: data.isPdf,
    duration: data.duration,
    loading: data.loading,
    error: data.error,
    errorTitle: data.errorTitle,
    bookmarks: data.bookmarks,
    recordingUploadId: data.recordingUploadId,
    speakerNames: actions.speakerConfig.names,
    speakerColoursMap: actions.speakerConfig.colours,
    handleGetAgentToken: actions.handleGetAgentToken,
    bookmarkActions: actions.bookmarkActions,
    speakerConfig: actions.speakerConfig,
    supplementsActions: actions.supplementsActions,
    collaboration: collaborationFor(user),
  };
}
