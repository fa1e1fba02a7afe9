// Names and colours the user gives the speakers of a session ("cv-speakers").
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export interface SpeakerCustomisation {
  name: string;
  colour: string;
}

export interface SpeakerCustomisationState {
  customisations: Record<string, Record<string, SpeakerCustomisation>>;
  getSpeakerName(sessionId: string, speakerId: string, fallback: string): string;
  getSpeakerColour(sessionId: string, speakerId: string): string | null;
  setSpeakerName(sessionId: string, speakerId: string, name: string): void;
  setSpeakerColour(sessionId: string, speakerId: string, colour: string): void;
}

const entry = (s: SpeakerCustomisationState, sessionId: string, speakerId: string) =>
  Object.hasOwn(s.customisations, sessionId) && Object.hasOwn(s.customisations[sessionId]!, speakerId)
    ? s.customisations[sessionId]![speakerId]!
    : undefined;

export const useSpeakerCustomisationStore = create<SpeakerCustomisationState>()(
  persist(
    (set, get) => {
      const write = (sessionId: string, speakerId: string, change: Partial<SpeakerCustomisation>) =>
        set((s) => {
          const old = entry(s, sessionId, speakerId);
          const next = { name: old?.name ?? "", colour: old?.colour ?? "", ...change };
          return {
            customisations: {
              ...s.customisations,
              [sessionId]: { ...(s.customisations[sessionId] ?? {}), [speakerId]: next },
            },
          };
        });
      return {
        customisations: {},
        getSpeakerName: (sessionId, speakerId, fallback) => entry(get(), sessionId, speakerId)?.name || fallback,
        getSpeakerColour: (sessionId, speakerId) => entry(get(), sessionId, speakerId)?.colour || null,
        setSpeakerName: (sessionId, speakerId, name) => write(sessionId, speakerId, { name }),
        setSpeakerColour: (sessionId, speakerId, colour) => write(sessionId, speakerId, { colour }),
      };
    },
    {
      name: "cv-speakers",
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ customisations: s.customisations }),
    },
  ),
);

/** The set names and colours of one session's speakers. */
export function speakerMaps(customisations: SpeakerCustomisationState["customisations"], sessionId: string) {
  const names: Record<string, string> = {};
  const colours: Record<string, string> = {};
  const own = Object.hasOwn(customisations, sessionId) ? customisations[sessionId]! : {};
  for (const [id, c] of Object.entries(own)) {
    if (c.name) names[id] = c.name;
    if (c.colour) colours[id] = c.colour;
  }
  return { names, colours };
}
