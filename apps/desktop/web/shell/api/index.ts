export { ApiError, isApiError, apiErrorDetail } from "./ApiError";
export { redactUrl, isTokenLike } from "./redactUrl";
export { onAuthFailure, notifyAuthFailure, resetAuthFailure } from "./authFailure";
export {
  apiFetch,
  apiRequest,
  apiPostStream,
  apiPostBlob,
  envelopeOf,
  fetchWithAuth,
  getAccessToken,
  getApiBaseUrl,
  refreshAccessToken,
  setApiBaseUrl,
  type ApiEnvelope,
  type ApiFetchOptions,
} from "./client";
