// The user's professional-notes orders in the page's query cache.
import { useQuery } from "@tanstack/react-query";
import { queryClient } from "@shell/routes/queryClient";
import { listOrders } from "./proNotesApi";

export const orderKeys = {
  all: ["orders"] as const,
  list: () => [...orderKeys.all, "list"] as const,
};

queryClient.setQueryDefaults(orderKeys.all, { retry: false, refetchOnWindowFocus: false, refetchOnReconnect: false });

export const orderListQuery = () => ({ queryKey: orderKeys.list(), queryFn: () => listOrders() });

/** Read on each page visit; a failed read keeps the last list. */
export function useOrderList() {
  return useQuery(orderListQuery(), queryClient);
}

/** After an order was placed: the list is read again. */
export function invalidateOrders(): Promise<void> {
  return queryClient.invalidateQueries({ queryKey: orderKeys.all });
}
