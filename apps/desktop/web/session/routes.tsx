// The session viewer's routes; the pages load with the area's module on first visit.
import { createRoute } from "@tanstack/react-router";
import { lazyPage, withPreload } from "@shell/routes/lazyPage";
import { rootRoute, signedInRoute } from "@shell/routes/tree";
import { signedInGuard } from "@shell/routes/guards";

const pages = () => import("./pages");
const SessionPage = lazyPage(pages, "SessionPage");
const PopoutPage = lazyPage(pages, "PopoutPage");

const sessionRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "/session/$sessionId",
  component: withPreload(function SessionRoute() {
    return <SessionPage sessionId={sessionRoute.useParams().sessionId} />;
  }, SessionPage),
});
const popoutRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/popout/$sessionId/$panelId",
  beforeLoad: signedInGuard,
  component: withPreload(function PopoutRoute() {
    const { sessionId, panelId } = popoutRoute.useParams();
    return <PopoutPage sessionId={sessionId} panelId={panelId} />;
  }, PopoutPage),
});

export const sessionRoutes = { signedIn: [sessionRoute], root: [popoutRoute] };
