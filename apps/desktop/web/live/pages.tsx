export { InstructorKestrumPage } from "./kestrum/InstructorKestrumPage";
export { NoteTakerDashboardPage } from "./notetaker/NoteTakerDashboardPage";
export { CaptionerPage } from "./captioning/captioner/CaptionerPage";
export { CaptionerReviewPage } from "./review/CaptionerReviewPage";
export { GuestJoinPage } from "./guest/GuestJoinPage";
