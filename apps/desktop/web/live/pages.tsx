import { PlaceholderPage } from "@shell/routes/placeholders";

export { NoteTakerDashboardPage } from "./notetaker/NoteTakerDashboardPage";
export const InstructorKestrumPage = ({ sharedfolder, resume }: { sharedfolder?: string; resume?: string }) => (
  <PlaceholderPage name="Instructor recording" detail={[sharedfolder, resume].filter(Boolean).join(", ")} />
);
export const CaptionerPage = ({ sessionId }: { sessionId: string }) => (
  <PlaceholderPage name="Captioner" detail={sessionId} />
);
export const CaptionerReviewPage = ({ sessionId }: { sessionId: string }) => (
  <PlaceholderPage name="Caption review" detail={sessionId} />
);
export const GuestJoinPage = ({ sessionId }: { sessionId: string }) => (
  <PlaceholderPage name="Join session" detail={sessionId} />
);
