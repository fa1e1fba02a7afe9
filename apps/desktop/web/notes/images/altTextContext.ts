import { createContext } from "react";

export interface AltTextContextValue {
  openAltTextModal(src: string, pos: number): void;
}

export const AltTextContext = createContext<AltTextContextValue | null>(null);
