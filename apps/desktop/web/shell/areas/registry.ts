// The areas registered by the app root, and the shell's readers of what they
// declare. Registration happens once, before the first render.
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import type {
  AreaDeclaration,
  AreaName,
  CloseHold,
  DashboardSlot,
  DashboardWidget,
  FrameDialog,
  ReadonlyStore,
  RecordingActivitySignal,
  SignOutHold,
} from "./contract";
import { SHELL_WIPE_STEP_NAMES, WIPE_ORDER, type WipeStep, type WipeStepName } from "./wipeOrder";

let areas: readonly AreaDeclaration[] = [];

/** Replaces the registered areas. Throws on a clash a user would only meet as a wrong wipe. */
export function registerAreas(declarations: readonly AreaDeclaration[]): void {
  const names = new Set<AreaName>();
  const steps = new Map<WipeStepName, AreaName>();
  const dialogs = new Set<string>();
  const widgets = new Set<string>();
  let activityFrom: AreaName | null = null;
  for (const area of declarations) {
    if (names.has(area.name)) throw new Error(`Area "${area.name}" is registered twice`);
    names.add(area.name);
    for (const step of area.wipeSteps ?? []) {
      if (!(WIPE_ORDER as readonly string[]).includes(step.name))
        throw new Error(`Area "${area.name}" declares the unknown wipe step "${step.name}"`);
      if (SHELL_WIPE_STEP_NAMES.includes(step.name))
        throw new Error(`Area "${area.name}" declares the shell's own wipe step "${step.name}"`);
      const owner = steps.get(step.name);
      if (owner) throw new Error(`Wipe step "${step.name}" is declared by both "${owner}" and "${area.name}"`);
      steps.set(step.name, area.name);
    }
    for (const dialog of area.frame?.dialogs ?? []) {
      if (dialogs.has(dialog.id)) throw new Error(`Frame dialog "${dialog.id}" is declared twice`);
      dialogs.add(dialog.id);
    }
    for (const widget of area.dashboard ?? []) {
      if (widgets.has(widget.id)) throw new Error(`Dashboard widget "${widget.id}" is declared twice`);
      widgets.add(widget.id);
    }
    if (area.recordingActivity) {
      if (activityFrom) throw new Error(`Recording activity is declared by both "${activityFrom}" and "${area.name}"`);
      activityFrom = area.name;
    }
  }
  areas = [...declarations];
}

export function registeredAreas(): readonly AreaDeclaration[] {
  return areas;
}

/** The registered wipe steps with the shell's own, in the fixed order. */
export function wipeStepsInOrder(own: readonly WipeStep[]): WipeStep[] {
  const byName = new Map<WipeStepName, WipeStep>();
  for (const step of [...own, ...areas.flatMap((a) => a.wipeSteps ?? [])]) {
    if (byName.has(step.name)) throw new Error(`Wipe step "${step.name}" is declared twice`);
    byName.set(step.name, step);
  }
  return WIPE_ORDER.flatMap((name) => {
    const step = byName.get(name);
    return step ? [step] : [];
  });
}

export function runAreaResetHooks(): void {
  for (const hook of areas.flatMap((a) => a.resetHooks ?? [])) hook();
}

export function frameDialogs(): FrameDialog[] {
  return areas.flatMap((a) => a.frame?.dialogs ?? []);
}

/** The dashboard widgets of one slot, in the order the areas were registered. */
export function dashboardWidgets(slot: DashboardSlot): DashboardWidget[] {
  return areas.flatMap((a) => a.dashboard ?? []).filter((w) => w.slot === slot);
}

export function signOutHolds(): SignOutHold[] {
  return areas.flatMap((a) => a.signOutHolds ?? []);
}

export function closeHolds(): CloseHold[] {
  return areas.flatMap((a) => a.closeHolds ?? []);
}

export function areaTourTargets(): Set<string> {
  return new Set(areas.flatMap((a) => a.tourTargets ?? []));
}

const noRecording = createStore<RecordingActivitySignal>(() => ({
  isActive: false,
  state: "idle",
  localSessionId: "",
}));

/** The recording activity an area declared, or one that never records. */
export function recordingActivity(): ReadonlyStore<RecordingActivitySignal> {
  return areas.find((a) => a.recordingActivity)?.recordingActivity ?? noRecording;
}

export function useRecordingActivity<T>(select: (state: RecordingActivitySignal) => T): T {
  return useStore(recordingActivity(), select);
}
