export { createStandin, startStandin, DEFAULT_TTLS, DEFAULT_BASE_PATH } from "./server.js";
export { DEMO_USERS, DEMO_PASSWORD_DEFAULT, seedId } from "./state.js";
