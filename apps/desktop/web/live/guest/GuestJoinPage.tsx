// The guest link's page: joins the caption document as a guest, asks once for
// the session's public information, and hands both to the viewer.
import { useEffect, useMemo, useState } from "react";
import { appConfig } from "@shell/config/env";
import { getPublicNoteTakerInfo } from "../../data/sessions/sessionsApi";
import { type NoteTakerSessionInfo } from "../../data/sessions/types";
import { useCaptionDoc } from "../captioning/useCaptionDoc";
import { loadGuestUuid, removeGuestEntry } from "../captioning/chat";
import { GuestCaptionViewer } from "./GuestCaptionViewer";
import { toCaptionerSessionInfo } from "../sessionTime";

export function GuestJoinPage({ sessionId }: { sessionId: string }) {
  // The same tab id the viewer's identity reads, so the presence entry it
  // withdraws is the viewer's own.
  const [uuid] = useState(loadGuestUuid);
  const lastWrites = useMemo(() => [removeGuestEntry(uuid)], [uuid]);
  const { ydoc, isConnected } = useCaptionDoc(appConfig.collabServerUrl, sessionId, "guest", null, { lastWrites });
  const [info, setInfo] = useState<{ known: boolean; value: NoteTakerSessionInfo | null }>({
    known: false,
    value: null,
  });

  useEffect(() => {
    let live = true;
    void getPublicNoteTakerInfo(sessionId).then((value) => {
      if (live) setInfo({ known: true, value });
    });
    return () => {
      live = false;
    };
  }, [sessionId]);

  const sessionInfo = useMemo(() => (info.value ? toCaptionerSessionInfo(info.value) : undefined), [info.value]);
  return (
    <GuestCaptionViewer
      sessionId={sessionId}
      ydoc={ydoc}
      isConnected={isConnected}
      sessionTitle={info.value?.name || undefined}
      endTime={info.known ? (info.value?.end_time ?? null) : undefined}
      sessionInfo={sessionInfo}
    />
  );
}
