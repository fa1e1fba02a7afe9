// Identifiers from addresses and links are only used when they are canonical UUIDs.
const UUID = /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/;

export const isUuid = (text: unknown): text is string => typeof text === "string" && UUID.test(text);
