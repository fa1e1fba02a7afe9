// The shell's part of the route tree: the root, the two layouts and the guest
// pages. Areas hang their routes under `signedInRoute` or `rootRoute`; the app
// root puts the whole tree together.
import { createRootRoute, createRoute, createRouter, type AnyRoute } from "@tanstack/react-router";
import { GuestLayout } from "@shell/layout/GuestLayout";
import { RootLayout } from "@shell/layout/RootLayout";
import { PageLoadingView } from "@shell/boot/LoadingView";
import { loadWholeFallback } from "@shell/i18n";
import { WelcomePage } from "@shell/pages/WelcomePage";
import { lazyPage, withPreload } from "./lazyPage";
import { guestGuard, signedInGuard } from "./guards";
import { validateMagicLinkSearch } from "./search";

// The welcome page is part of the first page; the other sign-in pages load on first use.
const signInPages = () => import("@shell/pages/signInPages");
const MagicLinkPage = lazyPage(signInPages, "MagicLinkPage");
const MagicLinkLoginPage = lazyPage(signInPages, "MagicLinkLoginPage");
// The signed-in frame loads with the first signed-in page; the welcome page never needs it.
const signedInFrame = () => import("@shell/layout/AuthenticatedLayout");

export const rootRoute = createRootRoute({
  // Only the welcome page draws before the whole fallback set has loaded.
  beforeLoad: ({ location }) => (location.pathname === "/" ? undefined : loadWholeFallback()),
  component: RootLayout,
  notFoundComponent: NotFound,
});

export const guestRoute = createRoute({
  getParentRoute: () => rootRoute,
  id: "guest",
  beforeLoad: guestGuard,
  component: GuestLayout,
});
export const signedInRoute = createRoute({
  getParentRoute: () => rootRoute,
  id: "authenticated",
  beforeLoad: signedInGuard,
  component: lazyPage(signedInFrame, "AuthenticatedLayout"),
});

const welcomeRoute = createRoute({ getParentRoute: () => guestRoute, path: "/", component: WelcomePage });
const loginRoute = createRoute({
  getParentRoute: () => guestRoute,
  path: "/login",
  component: lazyPage(signInPages, "LoginPage"),
});
const signUpRoute = createRoute({
  getParentRoute: () => guestRoute,
  path: "/signup",
  component: lazyPage(signInPages, "SignUpPage"),
});
const magicLinkRoute = createRoute({
  getParentRoute: () => guestRoute,
  path: "/magic-link",
  validateSearch: validateMagicLinkSearch,
  component: withPreload(function MagicLinkRoute() {
    const { email } = magicLinkRoute.useSearch();
    return <MagicLinkPage defaultEmail={email ?? ""} />;
  }, MagicLinkPage),
});
const magicLinkTokenRoute = createRoute({
  getParentRoute: () => guestRoute,
  path: "/magic-link/$token",
  component: withPreload(function MagicLinkTokenRoute() {
    const { token } = magicLinkTokenRoute.useParams();
    return <MagicLinkLoginPage token={token} />;
  }, MagicLinkLoginPage),
});

export const guestRoutes = [welcomeRoute, loginRoute, signUpRoute, magicLinkRoute, magicLinkTokenRoute] as const;

export interface AreaRouteLists {
  signedIn: readonly AnyRoute[];
  root: readonly AnyRoute[];
}

/** The whole tree: the shell's routes with the areas' routes in their places. */
export function buildRouteTree(areas: AreaRouteLists) {
  return rootRoute.addChildren([
    guestRoute.addChildren([...guestRoutes]),
    signedInRoute.addChildren([...areas.signedIn]),
    ...areas.root,
  ]);
}

export function createShellRouter(routeTree: AnyRoute, options: Partial<Parameters<typeof createRouter>[0]> = {}) {
  // A page whose module is still loading shows the loading view in its place,
  // unless the module arrives within a blink.
  return createRouter({
    routeTree,
    defaultErrorComponent: RouteError,
    defaultPendingComponent: PageLoadingView,
    defaultPendingMs: 150,
    ...options,
  });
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
