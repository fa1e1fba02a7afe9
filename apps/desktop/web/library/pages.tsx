// The library's route pages; the routes load this module on first visit.
export { DashboardPage } from "./dashboard/DashboardPage";
export { FolderDetailPage } from "./folders/FolderDetailPage";
export { FoldersAllPage, SharedFoldersPage } from "./folders/FoldersAllPage";
export { SessionsAllPage } from "./sessions/SessionsAllPage";
export { ArchivePage } from "./archive/ArchivePage";
export { ProfilePage } from "./profile/ProfilePage";
