// The recording area's routes; the pages load with the area's module on first visit.
import { createRoute } from "@tanstack/react-router";
import { lazyPage, withPreload } from "@shell/routes/lazyPage";
import { signedInRoute } from "@shell/routes/tree";
import { validateRecordSearch } from "@shell/routes/search";

const pages = () => import("./pages");
const RecordPage = lazyPage(pages, "RecordPage");

const recordRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "/record",
  validateSearch: validateRecordSearch,
  component: withPreload(function RecordRoute() {
    const search = recordRoute.useSearch();
    return <RecordPage recover={search.recover} folderId={search.folderId} />;
  }, RecordPage),
});
const uploadRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "/upload",
  // Each page loads on its own, without the recording view.
  component: lazyPage(() => import("./uploadPage/UploadPage"), "UploadPage"),
});
const screenRecordRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "/screen-record",
  component: lazyPage(pages, "ScreenRecordPage"),
});
const recoveryRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "/recovery",
  component: lazyPage(() => import("./recoveryPage/RecoveryPage"), "RecoveryPage"),
});

export const recordingRoutes = { signedIn: [recordRoute, uploadRoute, screenRecordRoute, recoveryRoute] };
