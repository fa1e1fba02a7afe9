// The sign-in pages other than the welcome page: one chunk, loaded on first visit.
export { LoginPage } from "./LoginPage";
export { SignUpPage } from "./SignUpPage";
export { MagicLinkPage } from "./MagicLinkPage";
export { MagicLinkLoginPage } from "./MagicLinkLoginPage";
