// Wire records and models of Kestrums for tests.
import type { Kestrum } from "../kestrumsApi";

export const API = "http://api.test";

export function wireKestrum(over: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    id: "k1",
    name: "Room 101",
    hardware_id: "hw-1",
    status: "standby",
    is_online: true,
    cameras: [{ id: "cam-1", name: "Front", type: "camera", isActive: true }],
    microphones: [{ id: "mic-1", name: "Ceiling", type: "microphone", isActive: true }],
    camera_permission: "authorized",
    microphone_permission: "authorized",
    ...over,
  };
}

export function kestrum(over: Partial<Kestrum> = {}): Kestrum {
  return {
    id: "k1",
    orgId: null,
    hardwareId: "hw-1",
    needsRotating: false,
    name: "Room 101",
    description: null,
    localStreamId: "",
    status: "standby",
    isOnline: true,
    recordingStartedAt: null,
    activeSession: null,
    cameras: [{ id: "cam-1", name: "Front", type: "camera", isActive: true }],
    microphones: [{ id: "mic-1", name: "Ceiling", type: "microphone", isActive: true }],
    cameraPermission: "authorized",
    microphonePermission: "authorized",
    deviceError: null,
    ...over,
  };
}

export const envelope = (data: unknown) => ({ status: "success", data });
