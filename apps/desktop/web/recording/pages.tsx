import { PlaceholderPage } from "@shell/routes/placeholders";

export { RecordPage } from "./RecordPage";
export { UploadPage } from "./uploadPage/UploadPage";
export { RecoveryPage } from "./recoveryPage/RecoveryPage";
export const ScreenRecordPage = () => <PlaceholderPage name="Screen Record" />;
