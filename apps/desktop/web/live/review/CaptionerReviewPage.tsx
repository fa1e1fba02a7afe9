// The review page: loads the session and its captioning audio's address,
// then hands everything to the view.
import { useEffect, useState } from "react";
import { useNavigate } from "@tanstack/react-router";
import { appConfig } from "@shell/config/env";
import { fetchSessionDetail, getUploadPresignedUrl } from "../../data/sessionDetail/sessionMedia";
import { captionerAudioUpload } from "../captioning/captionerUploads";
import { CaptionerReviewView } from "./CaptionerReviewView";

export interface ReviewLoad {
  loading: boolean;
  error: string | null;
  title: string;
  createdAt: string | null;
  audioUrl: string | null;
}

export const failureText = (err: unknown) => (err instanceof Error ? err.message : "An unexpected error occurred");

/**
 * The session's title and date, and the address of its captioning audio: the
 * completed captioner upload, since a failed attempt's record has no bytes,
 * else the first there is.
 */
export async function loadReview(sessionId: string): Promise<Omit<ReviewLoad, "loading" | "error">> {
  const detail = await fetchSessionDetail(sessionId);
  const audio = captionerAudioUpload(detail.uploads);
  const audioUrl = audio ? await getUploadPresignedUrl(audio.id) : null;
  return { title: detail.title ?? "", createdAt: detail.createdAt ?? null, audioUrl };
}

export function CaptionerReviewPage({ sessionId }: { sessionId: string }) {
  const navigate = useNavigate();
  const [state, setState] = useState<ReviewLoad>({
    loading: true,
    error: null,
    title: "",
    createdAt: null,
    audioUrl: null,
  });
  useEffect(() => {
    let live = true;
    setState({ loading: true, error: null, title: "", createdAt: null, audioUrl: null });
    loadReview(sessionId).then(
      (loaded) => live && setState({ ...loaded, loading: false, error: null }),
      (err: unknown) => live && setState((s) => ({ ...s, loading: false, error: failureText(err) })),
    );
    return () => {
      live = false;
    };
  }, [sessionId]);
  return (
    <CaptionerReviewView
      {...state}
      collabServerUrl={appConfig.collabServerUrl}
      sessionId={sessionId}
      onBack={() => void navigate({ to: "/notetaker-dashboard" })}
    />
  );
}
