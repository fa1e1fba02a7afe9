// The note-taker's lists in the page's query cache: the sessions assigned to
// them, and the live captioning work with the uploads of their own sessions.
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { queryClient } from "@shell/routes/queryClient";
import { listCaptionerAssignments, listNoteTakerSessions, listSessions } from "./sessionsApi";
import type { ScheduledSession, SessionUpload } from "./types";

export const noteTakerKeys = {
  all: ["note-taker"] as const,
  assigned: () => [...noteTakerKeys.all, "assigned"] as const,
  /** By language: the rows' fallback title is of the language they were read in. */
  live: (language: string) => [...noteTakerKeys.all, "live", language] as const,
};

queryClient.setQueryDefaults(noteTakerKeys.all, {
  retry: false,
  refetchOnWindowFocus: false,
  refetchOnReconnect: false,
});

export const assignedSessionsQuery = () => ({
  queryKey: noteTakerKeys.assigned(),
  queryFn: () => listNoteTakerSessions(),
});

/** Reads the assigned sessions into the cache (the page shows what this found). */
export function fetchAssignedSessions() {
  return queryClient.fetchQuery({ ...assignedSessionsQuery(), staleTime: 0 });
}

export function useAssignedSessions() {
  return useQuery(assignedSessionsQuery(), queryClient);
}

/**
 * The captioning tasks as rows, with the uploads of the own sessions (none when
 * those fail). A change of language reads them again, the rows before staying up.
 */
export function useLiveCaptionWork<Row>(
  language: string,
  toRows: (tasks: ScheduledSession[], uploads: Map<string, SessionUpload[]>) => Row[],
) {
  return useQuery(
    {
      queryKey: noteTakerKeys.live(language),
      queryFn: async () => {
        const [tasks, own] = await Promise.all([listCaptionerAssignments(), listSessions().catch(() => [])]);
        return toRows(tasks, new Map(own.map((s) => [s.localId, s.uploads])));
      },
      placeholderData: keepPreviousData,
    },
    queryClient,
  );
}
