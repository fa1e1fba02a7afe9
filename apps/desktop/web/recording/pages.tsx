export { RecordPage } from "./RecordPage";
export { ScreenRecordPage } from "./screen/ScreenRecordPage";
