// Every area of the application, as registered with the shell.
import type { AreaDeclaration } from "@shell/areas/contract";
import { recordingArea } from "../recording/area";
import { sessionArea } from "../session/area";
import { notesArea } from "../notes/area";
import { libraryArea } from "../library/area";
import { liveArea } from "../live/area";

export const AREAS: readonly AreaDeclaration[] = [recordingArea, sessionArea, notesArea, libraryArea, liveArea];
