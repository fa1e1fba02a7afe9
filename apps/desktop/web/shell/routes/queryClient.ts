// The page's one query cache. It is made with the signed-in frame: the first
// page reads no queries.
import { QueryClient } from "@tanstack/react-query";
import { setPageQueryCache } from "@shell/data/pageQueryCache";

export const queryClient = new QueryClient();
setPageQueryCache(queryClient);
