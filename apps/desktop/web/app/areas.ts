// Every area of the application, as registered with the shell.
import type { AreaDeclaration } from "@shell/areas/contract";
import { recordingArea } from "../recording";
import { sessionArea } from "../session";
import { notesArea } from "../notes";
import { libraryArea } from "../library";
import { liveArea } from "../live";

export const AREAS: readonly AreaDeclaration[] = [recordingArea, sessionArea, notesArea, libraryArea, liveArea];
