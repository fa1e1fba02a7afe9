export { createStandin, startStandin, DEFAULT_TTLS } from "./server.js";
export { DEMO_USERS, DEMO_PASSWORD_DEFAULT, seedId } from "./state.js";
