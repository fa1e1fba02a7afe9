// Cost of the parsers that run at load or per link: the release notes of
// this build (parsed once when the signed-in frame loads), a text a hundred
// times longer, and the link grammar on long hostile links.
import { bench, describe } from "vitest";
import { RELEASE_NOTES, parseReleaseNotes } from "@shell/releaseNotes/releaseNotes";
import { loggableLink, parseDeepLink } from "@shell/deeplinks/deepLinks";

const hundredfold = Array.from({ length: 100 }, () => RELEASE_NOTES).join("\r\n");

describe("release notes", () => {
  bench("this build's text (190 lines)", () => void parseReleaseNotes(RELEASE_NOTES));
  bench("a hundred times that text", () => void parseReleaseNotes(hundredfold));
});

const links: Record<string, string> = {
  "a session link": "corvane://session/5f0c7a1e-2b3d-4c5e-8f90-a1b2c3d4e5f6",
  "a session link with 50,000 path segments": `corvane://session/${"a/".repeat(50_000)}`,
  "a sign-in link with a 50,000-character key": `corvane://auth/magic?token=${"k".repeat(50_000)}`,
  "50,000 characters without a scheme": "x".repeat(50_000),
};

describe("links, parsed and made loggable", () => {
  for (const [name, link] of Object.entries(links)) {
    bench(name, () => {
      parseDeepLink(link);
      loggableLink(link);
    });
  }
});
