import { PlaceholderPage } from "@shell/routes/placeholders";

export function RecordPage({ recover, folderId }: { recover?: string; folderId?: string }) {
  return (
    <PlaceholderPage
      name="Record"
      detail={[recover && `recover ${recover}`, folderId && `folder ${folderId}`].filter(Boolean).join(", ")}
    />
  );
}
export const UploadPage = () => <PlaceholderPage name="Upload" />;
export const ScreenRecordPage = () => <PlaceholderPage name="Screen Record" />;
export const RecoveryPage = () => <PlaceholderPage name="Recovery" />;
