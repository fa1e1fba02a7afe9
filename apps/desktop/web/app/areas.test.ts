import { describe, expect, it } from "vitest";
import { areaTourTargets, registerAreas, registeredAreas } from "@shell/areas/registry";
import { BODY_TARGET, MODULE_TOUR_STEPS, SHELL_TOUR_TARGETS, tourSteps } from "@shell/onboarding/tourSteps";
import { AREAS } from "./areas";
// Building the tree gives each route its full path.
import "./router";

describe("the registered areas", () => {
  it("are each area once, and every route of theirs has its own path", () => {
    registerAreas(AREAS);
    expect(
      registeredAreas()
        .map((a) => a.name)
        .sort(),
    ).toEqual(["library", "live", "notes", "recording", "session"]);
    const paths = AREAS.flatMap((a) => [...(a.routes?.signedIn ?? []), ...(a.routes?.root ?? [])]).map(
      (r) => r.fullPath as string,
    );
    expect(new Set(paths).size).toBe(paths.length);
  });

  it("declare every tour target the shell's steps point at that the shell does not draw itself", () => {
    registerAreas(AREAS);
    const declared = new Set([...SHELL_TOUR_TARGETS, ...areaTourTargets()]);
    const steps = [...tourSteps, ...Object.values(MODULE_TOUR_STEPS).flat()];
    const missing = steps
      .filter((s) => s.target !== BODY_TARGET)
      .map((s) => /data-tour='([^']+)'/.exec(s.target)?.[1] ?? s.target)
      .filter((marker) => !declared.has(marker));
    expect(missing).toEqual([]);
  });
});
