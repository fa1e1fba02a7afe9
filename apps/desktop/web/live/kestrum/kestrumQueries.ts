// The organisation's Kestrum devices in the page's query cache.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { listOrganisationKestrums, type Kestrum } from "./kestrumsApi";
import { STANDBY_POLL_MS } from "./useRecordingWatchdog";

export const kestrumKeys = {
  all: ["kestrums"] as const,
  list: () => [...kestrumKeys.all, "list"] as const,
};

/**
 * The device list. While `polling` (standby) it is read again every 15 s and
 * when the window shows again, never while hidden; a failed read keeps the
 * last list. Each visit starts empty: nothing is kept once the page is gone.
 */
export function useKestrumList(polling: boolean) {
  const client = useQueryClient();
  const query = useQuery({
    queryKey: kestrumKeys.list(),
    queryFn: () => listOrganisationKestrums(),
    retry: false,
    gcTime: 0,
    staleTime: 0,
    refetchInterval: polling ? STANDBY_POLL_MS : false,
    refetchIntervalInBackground: false,
    refetchOnWindowFocus: polling,
    refetchOnReconnect: false,
  });
  /** A device read on its own replaces its row. */
  const replace = useCallback(
    (fresh: Kestrum) =>
      client.setQueryData<Kestrum[]>(kestrumKeys.list(), (list) => list?.map((k) => (k.id === fresh.id ? fresh : k))),
    [client],
  );
  return { query, replace };
}
