import { PlaceholderPage } from "@shell/routes/placeholders";

export { InstructorKestrumPage } from "./kestrum/InstructorKestrumPage";
export { NoteTakerDashboardPage } from "./notetaker/NoteTakerDashboardPage";
export { CaptionerPage } from "./captioning/captioner/CaptionerPage";
export const CaptionerReviewPage = ({ sessionId }: { sessionId: string }) => (
  <PlaceholderPage name="Caption review" detail={sessionId} />
);
export const GuestJoinPage = ({ sessionId }: { sessionId: string }) => (
  <PlaceholderPage name="Join session" detail={sessionId} />
);
