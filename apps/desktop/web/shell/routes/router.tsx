// The page's one router and query cache, with the whole route tree.
import { QueryClient } from "@tanstack/react-query";
import { Outlet, createRootRoute, createRoute, createRouter } from "@tanstack/react-router";
import { GuestLayout } from "@shell/layout/GuestLayout";
import { AuthenticatedLayout } from "@shell/layout/AuthenticatedLayout";
import { RootLayout } from "@shell/layout/RootLayout";
import { WelcomePage } from "@shell/pages/WelcomePage";
import { LoginPage } from "@shell/pages/LoginPage";
import { SignUpPage } from "@shell/pages/SignUpPage";
import { MagicLinkPage } from "@shell/pages/MagicLinkPage";
import { MagicLinkLoginPage } from "@shell/pages/MagicLinkLoginPage";
import { ProfilePage } from "@shell/data/ProfilePage";
import { guestGuard, instructorGuard, signedInGuard } from "./guards";
import { validateKestrumSearch, validateMagicLinkSearch, validateRecordSearch } from "./search";
import { RecordPage, RecoveryPage, ScreenRecordPage, UploadPage } from "../../recording/pages";
import { PopoutPage, SessionPage } from "../../session/pages";
import { ArchivePage, DashboardPage, FolderDetailPage, FoldersPage, SessionsAllPage } from "../../library/pages";
import {
  CaptionerPage,
  CaptionerReviewPage,
  GuestJoinPage,
  InstructorKestrumPage,
  NoteTakerDashboardPage,
} from "../../live/pages";

export const queryClient = new QueryClient();

const rootRoute = createRootRoute({ component: RootLayout, notFoundComponent: NotFound });

const guestRoute = createRoute({ getParentRoute: () => rootRoute, id: "guest", beforeLoad: guestGuard, component: GuestLayout });
const authRoute = createRoute({
  getParentRoute: () => rootRoute,
  id: "authenticated",
  beforeLoad: signedInGuard,
  component: AuthenticatedLayout,
});

const welcomeRoute = createRoute({ getParentRoute: () => guestRoute, path: "/", component: WelcomePage });
const loginRoute = createRoute({ getParentRoute: () => guestRoute, path: "/login", component: LoginPage });
const signUpRoute = createRoute({ getParentRoute: () => guestRoute, path: "/signup", component: SignUpPage });
const magicLinkRoute = createRoute({
  getParentRoute: () => guestRoute,
  path: "/magic-link",
  validateSearch: validateMagicLinkSearch,
  component: function MagicLinkRoute() {
    const { email } = magicLinkRoute.useSearch();
    return <MagicLinkPage defaultEmail={email ?? ""} />;
  },
});
const magicLinkTokenRoute = createRoute({
  getParentRoute: () => guestRoute,
  path: "/magic-link/$token",
  component: function MagicLinkTokenRoute() {
    const { token } = magicLinkTokenRoute.useParams();
    return <MagicLinkLoginPage token={token} />;
  },
});

const page = (path: string, component: () => React.ReactNode) => createRoute({ getParentRoute: () => authRoute, path, component });

const recordRoute = createRoute({
  getParentRoute: () => authRoute,
  path: "/record",
  validateSearch: validateRecordSearch,
  component: function RecordRoute() {
    const search = recordRoute.useSearch();
    return <RecordPage recover={search.recover} folderId={search.folderId} />;
  },
});
const folderRoute = createRoute({
  getParentRoute: () => authRoute,
  path: "/folder/$folderId",
  component: function FolderRoute() {
    return <FolderDetailPage folderId={folderRoute.useParams().folderId} />;
  },
});
const sessionRoute = createRoute({
  getParentRoute: () => authRoute,
  path: "/session/$sessionId",
  component: function SessionRoute() {
    return <SessionPage sessionId={sessionRoute.useParams().sessionId} />;
  },
});
const kestrumRoute = createRoute({
  getParentRoute: () => authRoute,
  path: "/instructorkestrum",
  validateSearch: validateKestrumSearch,
  beforeLoad: instructorGuard,
  component: function KestrumRoute() {
    const search = kestrumRoute.useSearch();
    return <InstructorKestrumPage sharedfolder={search.sharedfolder} resume={search.resume} />;
  },
});
const captionerRoute = createRoute({
  getParentRoute: () => authRoute,
  path: "/captioner/$sessionId",
  component: function CaptionerRoute() {
    return <CaptionerPage sessionId={captionerRoute.useParams().sessionId} />;
  },
});
const captionerReviewRoute = createRoute({
  getParentRoute: () => authRoute,
  path: "/captioner/$sessionId/review",
  component: function CaptionerReviewRoute() {
    return <CaptionerReviewPage sessionId={captionerReviewRoute.useParams().sessionId} />;
  },
});
const joinRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/join/$sessionId",
  component: function JoinRoute() {
    return <GuestJoinPage sessionId={joinRoute.useParams().sessionId} />;
  },
});
const popoutRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/popout/$sessionId/$panelId",
  beforeLoad: signedInGuard,
  component: function PopoutRoute() {
    const { sessionId, panelId } = popoutRoute.useParams();
    return <PopoutPage sessionId={sessionId} panelId={panelId} />;
  },
});

export const routeTree = rootRoute.addChildren([
  guestRoute.addChildren([welcomeRoute, loginRoute, signUpRoute, magicLinkRoute, magicLinkTokenRoute]),
  authRoute.addChildren([
    page("/dashboard", DashboardPage),
    folderRoute,
    page("/profile", ProfilePage),
    page("/archive", ArchivePage),
    recordRoute,
    page("/upload", UploadPage),
    sessionRoute,
    page("/screen-record", ScreenRecordPage),
    page("/recovery", RecoveryPage),
    page("/notetaker-dashboard", NoteTakerDashboardPage),
    page("/folders", () => <FoldersPage shared={false} />),
    page("/sessions", SessionsAllPage),
    page("/shared-folders", () => <FoldersPage shared />),
    kestrumRoute,
    captionerRoute,
    captionerReviewRoute,
  ]),
  joinRoute,
  popoutRoute,
]);

export function createAppRouter(options: Partial<Parameters<typeof createRouter>[0]> = {}) {
  return createRouter({ routeTree, defaultErrorComponent: RouteError, ...options });
}

export const router = createAppRouter();

declare module "@tanstack/react-router" {
  interface Register {
    router: typeof router;
  }
}

function NotFound() {
  return (
    <div role="status" className="flex min-h-screen items-center justify-center p-8 text-center text-muted-foreground">
      <p>Page not found.</p>
    </div>
  );
}

function RouteError() {
  return (
    <div role="alert" className="flex min-h-screen items-center justify-center p-8 text-center text-destructive">
      <p>Something went wrong showing this page.</p>
    </div>
  );
}

export { Outlet };
