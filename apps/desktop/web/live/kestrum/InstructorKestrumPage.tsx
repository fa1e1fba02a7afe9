// The instructor's page for recording a class on one of the organisation's Kestrum devices.
import { useState } from "react";
import { isUuid } from "@shell/lib/isUuid";
import { KestrumPhaseStatus } from "./KestrumLivePreview";
import {
  KestrumBackBar,
  KestrumControlsPart,
  KestrumPageDialogs,
  KestrumPreparingPart,
  KestrumPreviewPart,
  KestrumStandbyPart,
} from "./KestrumPageParts";
import { KestrumPageStoreProvider, useKestrumPage } from "./kestrumPageStore";
import { useKestrumStore } from "./kestrumStore";
import { useKestrumPageController } from "./useKestrumPageController";

export interface InstructorKestrumPageProps {
  sharedfolder?: string;
  resume?: string;
}

export function InstructorKestrumPage(props: InstructorKestrumPageProps) {
  // Every visit starts from the initial state; a running recording is found again from the service.
  useState(() => useKestrumStore.getState().reset());
  return (
    <KestrumPageStoreProvider sharedFolderId={isUuid(props.sharedfolder) ? props.sharedfolder : null}>
      <KestrumPage {...props} />
    </KestrumPageStoreProvider>
  );
}

function KestrumPage(props: InstructorKestrumPageProps) {
  const page = useKestrumPageController(props);
  const recordingId = useKestrumStore((s) => s.recordingId);
  const loadingMessage = useKestrumPage((s) => s.loadingMessage);
  const { phase } = page;
  return (
    <div className="flex min-h-full w-full flex-col">
      <KestrumPhaseStatus phase={phase} loadingMessage={loadingMessage} />
      {phase === "STANDBY" && !recordingId && <KestrumBackBar page={page} />}
      {/* Always in place, so the stopwatch counts through every phase. */}
      <div hidden={phase !== "PREVIEWING"}>
        <KestrumControlsPart page={page} />
      </div>
      <div className="flex flex-1 flex-col items-center px-6 py-8">
        {phase === "STANDBY" && <KestrumStandbyPart page={page} />}
        {phase === "PREPARE_PREVIEW" && <KestrumPreparingPart />}
        {phase === "PREVIEWING" && <KestrumPreviewPart page={page} />}
      </div>
      <KestrumPageDialogs page={page} />
    </div>
  );
}
