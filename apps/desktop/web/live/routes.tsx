// The live area's routes; the pages load with the area's module on first visit.
import { createRoute } from "@tanstack/react-router";
import { lazyPage, withPreload } from "@shell/routes/lazyPage";
import { rootRoute, signedInRoute } from "@shell/routes/tree";
import { instructorGuard } from "@shell/routes/guards";
import { validateKestrumSearch } from "@shell/routes/search";

const pages = () => import("./pages");
const InstructorKestrumPage = lazyPage(pages, "InstructorKestrumPage");
const CaptionerPage = lazyPage(pages, "CaptionerPage");
const CaptionerReviewPage = lazyPage(pages, "CaptionerReviewPage");
const GuestJoinPage = lazyPage(pages, "GuestJoinPage");

const kestrumRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "/instructorkestrum",
  validateSearch: validateKestrumSearch,
  beforeLoad: instructorGuard,
  component: withPreload(function KestrumRoute() {
    const search = kestrumRoute.useSearch();
    return <InstructorKestrumPage sharedfolder={search.sharedfolder} resume={search.resume} />;
  }, InstructorKestrumPage),
});
const captionerRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "/captioner/$sessionId",
  component: withPreload(function CaptionerRoute() {
    return <CaptionerPage sessionId={captionerRoute.useParams().sessionId} />;
  }, CaptionerPage),
});
const captionerReviewRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "/captioner/$sessionId/review",
  component: withPreload(function CaptionerReviewRoute() {
    return <CaptionerReviewPage sessionId={captionerReviewRoute.useParams().sessionId} />;
  }, CaptionerReviewPage),
});
const noteTakerRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "/notetaker-dashboard",
  component: lazyPage(pages, "NoteTakerDashboardPage"),
});
const joinRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/join/$sessionId",
  component: withPreload(function JoinRoute() {
    return <GuestJoinPage sessionId={joinRoute.useParams().sessionId} />;
  }, GuestJoinPage),
});

export const liveRoutes = {
  signedIn: [noteTakerRoute, kestrumRoute, captionerRoute, captionerReviewRoute],
  root: [joinRoute],
};
