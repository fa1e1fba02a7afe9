// Turns the release-notes text into releases with their sections.
import { RELEASE_NOTES } from "./releaseNotesText";

export { RELEASE_NOTES };

export interface ReleaseSection {
  title: string;
  body: string[];
  items: string[];
}

export interface Release {
  version: string;
  date: string;
  intro: string[];
  highlights: string[];
  sections: ReleaseSection[];
}

const RELEASE_HEADING = /^## v(\S+)\s*-\s*(.+)/;
const SECTION_HEADING = /^### (.+)/;

export function parseReleaseNotes(text: string): Release[] {
  const releases: Release[] = [];
  let release: Release | null = null;
  let section: ReleaseSection | null = null;
  let pending: string[] = [];

  const flush = () => {
    if (pending.length === 0) return;
    const paragraph = pending.join(" ");
    pending = [];
    if (section) section.body.push(paragraph);
    else release?.intro.push(paragraph);
  };
  const closeSection = () => {
    flush();
    if (section && release) release.sections.push(section);
    section = null;
  };

  for (const raw of String(text ?? "").split("\n")) {
    const line = raw.trim();
    const heading = RELEASE_HEADING.exec(line);
    if (heading) {
      closeSection();
      if (release) releases.push(release);
      release = { version: heading[1]!, date: heading[2]!.trim(), intro: [], highlights: [], sections: [] };
      continue;
    }
    const sectionHeading = release ? SECTION_HEADING.exec(line) : null;
    if (sectionHeading) {
      closeSection();
      section = { title: sectionHeading[1]!.trim(), body: [], items: [] };
      continue;
    }
    if (!release) continue;
    if (line.startsWith("- ")) {
      flush();
      const item = line.slice(2).trim();
      if (section) (section as ReleaseSection).items.push(item);
      else release.highlights.push(item);
      continue;
    }
    if (line === "" || line === "---") {
      flush();
      continue;
    }
    pending.push(line.replace(/^#+\s*/, ""));
  }
  closeSection();
  if (release) releases.push(release);
  return releases;
}

/** The shipped notes, parsed once when the interface loads. */
export const RELEASES: readonly Release[] = parseReleaseNotes(RELEASE_NOTES);

/** Removes bold and italic markers; underscores inside words ("snake_case") and single asterisks stay. */
export function stripEmphasis(text: string): string {
  return text
    .replace(/\*\*(.+?)\*\*/g, "$1")
    .replace(/(?<![\p{L}\p{N}])_(.+?)_(?![\p{L}\p{N}])/gu, "$1")
    .replace(/\*\*/g, "");
}
