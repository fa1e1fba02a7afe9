import { PlaceholderPage } from "@shell/routes/placeholders";

export { InstructorKestrumPage } from "./kestrum/InstructorKestrumPage";
export { NoteTakerDashboardPage } from "./notetaker/NoteTakerDashboardPage";
export const CaptionerPage = ({ sessionId }: { sessionId: string }) => (
  <PlaceholderPage name="Captioner" detail={sessionId} />
);
export const CaptionerReviewPage = ({ sessionId }: { sessionId: string }) => (
  <PlaceholderPage name="Caption review" detail={sessionId} />
);
export const GuestJoinPage = ({ sessionId }: { sessionId: string }) => (
  <PlaceholderPage name="Join session" detail={sessionId} />
);
