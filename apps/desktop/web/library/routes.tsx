// The library's routes; the pages load with the area's module on first visit.
import { createRoute } from "@tanstack/react-router";
import { lazyPage, withPreload } from "@shell/routes/lazyPage";
import { signedInRoute } from "@shell/routes/tree";

const pages = () => import("./pages");
const FolderDetailPage = lazyPage(pages, "FolderDetailPage");
const FoldersAllPage = lazyPage(pages, "FoldersAllPage");
const SharedFoldersPage = lazyPage(pages, "SharedFoldersPage");

type PageName = "DashboardPage" | "ProfilePage" | "ArchivePage" | "SessionsAllPage";
const page = (path: string, name: PageName) =>
  createRoute({ getParentRoute: () => signedInRoute, path, component: lazyPage(pages, name) });

const folderRoute = createRoute({
  getParentRoute: () => signedInRoute,
  path: "/folder/$folderId",
  component: withPreload(function FolderRoute() {
    return <FolderDetailPage folderId={folderRoute.useParams().folderId} />;
  }, FolderDetailPage),
});

export const libraryRoutes = {
  signedIn: [
    page("/dashboard", "DashboardPage"),
    folderRoute,
    page("/profile", "ProfilePage"),
    page("/archive", "ArchivePage"),
    page("/sessions", "SessionsAllPage"),
    createRoute({
      getParentRoute: () => signedInRoute,
      path: "/folders",
      component: FoldersAllPage,
    }),
    createRoute({
      getParentRoute: () => signedInRoute,
      path: "/shared-folders",
      component: SharedFoldersPage,
    }),
  ],
};
