import { PlaceholderPage } from "@shell/routes/placeholders";

export { InstructorKestrumPage } from "./kestrum/InstructorKestrumPage";
export { NoteTakerDashboardPage } from "./notetaker/NoteTakerDashboardPage";
export const CaptionerPage = ({ sessionId }: { sessionId: string }) => (
  <PlaceholderPage name="Captioner" detail={sessionId} />
);
export { CaptionerReviewPage } from "./review/CaptionerReviewPage";
export { GuestJoinPage } from "./guest/GuestJoinPage";
