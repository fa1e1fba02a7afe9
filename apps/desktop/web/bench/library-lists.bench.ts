// Client-side sorting and filtering of the library lists. Floors: a plain
// Array.prototype.sort of the same values; the aim is a sort or a keystroke's
// filter well within one 50 ms frame budget at 5,000 sessions and 1,000 folders.
import { bench, describe } from "vitest";
import { sessionValueWith } from "../library/dashboard/viewState";
import { fixtureFolder, fixtureSession, fixtureUpload } from "../library/lists/fixtures/items";
import { filterFoldersForSearch, sortItems, timeValue } from "../shell/ui/lists/sort";
import type { NoteStatus } from "../data/sessions/sessionMedia";

const words = ["Motion", "Forces", "Waves", "Optics", "Energy", "Torque", "Fluids", "Heat"];
const sessions = Array.from({ length: 5000 }, (_, i) =>
  fixtureSession(`s${i}`, [fixtureUpload("audio/webm", 60_000 + i, `u${i}`)], {
    title: `${words[i % words.length]} lecture ${(i * 7919) % 5000}`,
    originalCreatedAt: new Date(Date.UTC(2025, 0, 1) + ((i * 104729) % 5000) * 3_600_000).toISOString(),
  }),
);
const folders = Array.from({ length: 1000 }, (_, i) =>
  fixtureFolder(`f${i}`, { title: `${words[i % words.length]} folder ${(i * 7919) % 1000}` }),
);
const statuses: NoteStatus[] = ["requested", "in-progress", "done", "error", "none"];
const noteStatuses = new Map(sessions.map((s, i) => [s.localId, statuses[i % statuses.length]!]));
const valueOf = sessionValueWith(noteStatuses);
const matching = folders.filter((_, i) => i % 50 === 0).map((f) => f.remoteId!);

describe("sorting 5,000 sessions", () => {
  bench("floor: Array.prototype.sort of the titles", () => {
    [...sessions].sort((a, b) => (a.title < b.title ? -1 : a.title > b.title ? 1 : 0));
  });
  bench("sortItems by name", () => void sortItems(sessions, { key: "name", direction: "asc" }, valueOf));
  bench(
    "sortItems by created, descending",
    () => void sortItems(sessions, { key: "created", direction: "desc" }, valueOf),
  );
  bench("sortItems by notes status", () => void sortItems(sessions, { key: "notesStatus", direction: "asc" }, valueOf));
});

describe("filtering", () => {
  bench("floor: includes over 5,000 session titles", () => {
    sessions.filter((s) => s.title.includes("lecture 12"));
  });
  bench("folder page's title filter over 5,000 sessions", () => {
    const q = "LECTURE 12".trim().toLowerCase();
    sessions.filter((s) => s.title.toLowerCase().includes(q));
  });
  bench("filterFoldersForSearch over 1,000 folders with matching ids", () => {
    filterFoldersForSearch(folders, "optics folder 1", matching);
  });
  bench("sortItems of 1,000 folders by created", () => {
    sortItems(folders, { key: "created", direction: "asc" }, (f) => timeValue(f.remoteCreatedAt));
  });
});
