import { PlaceholderPage } from "@shell/routes/placeholders";

export { RecordPage } from "./RecordPage";
export const UploadPage = () => <PlaceholderPage name="Upload" />;
export const ScreenRecordPage = () => <PlaceholderPage name="Screen Record" />;
export const RecoveryPage = () => <PlaceholderPage name="Recovery" />;
