import { PlaceholderPage } from "@shell/routes/placeholders";

export const DashboardPage = () => <PlaceholderPage name="Dashboard" />;
export const FolderDetailPage = ({ folderId }: { folderId: string }) => <PlaceholderPage name="Folder" detail={folderId} />;
export const ArchivePage = () => <PlaceholderPage name="Archive" />;
export const FoldersPage = ({ shared }: { shared: boolean }) => <PlaceholderPage name={shared ? "Shared folders" : "Folders"} />;
export const SessionsAllPage = () => <PlaceholderPage name="All sessions" />;
