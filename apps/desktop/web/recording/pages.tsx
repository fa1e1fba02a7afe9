import { PlaceholderPage } from "@shell/routes/placeholders";

export { RecordPage } from "./RecordPage";
export const ScreenRecordPage = () => <PlaceholderPage name="Screen Record" />;
