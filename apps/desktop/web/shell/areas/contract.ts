// What an area declares to plug into the shell. The app root registers every
// area's declaration; the shell reads them through the registry and never
// imports an area itself.
import type { AnyRoute } from "@tanstack/react-router";
import type { ComponentType } from "react";
import type { StoreApi } from "zustand/vanilla";
import type { WipeStep } from "./wipeOrder";

/** A store the shell only reads. */
export type ReadonlyStore<T> = Pick<StoreApi<T>, "getState" | "getInitialState" | "subscribe">;

export type AreaName = "recording" | "session" | "notes" | "library" | "live";

/** What the shell reads of the recording that runs. */
export interface RecordingActivitySignal {
  isActive: boolean;
  state: string;
  localSessionId: string;
}

/** Conditions of guided-tour steps that depend on an area's data. */
export interface TourConditionValues {
  hasFolders?: boolean;
  hasSharedFolders?: boolean;
}

/** Translation keys of the question a sign-out hold asks. */
export interface SignOutQuestion {
  title: string;
  description: string;
  confirm: string;
  cancel: string;
}

/** What makes a sign-out ask first, and what it does around the sign-out. */
export interface SignOutHold {
  /** True when this user's work would be cut off by signing out now. */
  holds(userId: string | undefined): boolean;
  /** Runs before the sign-out the user confirmed. */
  beforeSignOut?(): void;
  /** Runs when that sign-out failed. */
  afterFailedSignOut?(): void;
  /** The question asked; without one, the question about running uploads. */
  question?: SignOutQuestion;
  /** False when the confirmed sign-out need not keep this user's recordings. */
  keepsRecordings?: boolean;
}

/**
 * What makes closing a window ask first: the title bar's close button and a
 * pop-out's close ask each hold; the first that holds asks its question.
 */
export interface CloseHold {
  holds(): boolean;
  question: SignOutQuestion;
}

/** A dialog hosted by the signed-in frame, opened by its id (`openFrameDialog`). */
export interface FrameDialog {
  id: string;
  component: ComponentType<{ open: boolean; onOpenChange(open: boolean): void; locked: boolean }>;
}

export interface FrameContributions {
  /** Hosted dialogs; the frame renders them once and opens them by id. */
  dialogs?: readonly FrameDialog[];
  /** Shown over the pages while a recording runs away from its page. */
  pill?: ComponentType;
  /** Hooks mounted once per sign-in, while the signed-in frame stands. */
  effects?: readonly (() => void)[];
  /** Flags the frame combines: a flag is on when any area turns it on. */
  flags?: {
    /** The user works as a note-taker now (by role or by assigned work). */
    useNoteTakerMode?: () => boolean;
    /** A recording runs while its page is not shown. */
    useBackgroundRecording?: () => boolean;
  };
  /** The count on the sidebar's recovery entry. */
  usePendingRecoveryCount?: () => number;
  /** Tour conditions that depend on this area's data. */
  useTourConditions?: () => TourConditionValues;
}

/** Where on the dashboard a widget shows: above the whole page, or above its lists. */
export type DashboardSlot = "banner" | "beforeLists";

/** A widget an area adds to the dashboard; it loads its own code when first drawn. */
export interface DashboardWidget {
  id: string;
  slot: DashboardSlot;
  component: ComponentType;
}

export interface AreaRoutes {
  /** Routes inside the signed-in frame (under the route `signedInRoute`). */
  signedIn?: readonly AnyRoute[];
  /** Routes that render straight inside the root route, without a frame. */
  root?: readonly AnyRoute[];
}

export interface AreaDeclaration {
  name: AreaName;
  /** The area's routes; their page modules load on first navigation. */
  routes?: AreaRoutes;
  /** The area's steps of the sign-out wipe, each named by its place in the fixed order. */
  wipeSteps?: readonly WipeStep[];
  /** Put the area's module state back as a fresh page has it (after a wipe and between tests). */
  resetHooks?: readonly (() => void)[];
  /** The `data-tour` targets the area's pages carry for the guided tour. */
  tourTargets?: readonly string[];
  /** What the area adds to the signed-in frame. */
  frame?: FrameContributions;
  /** What the area adds to the dashboard, which belongs to another area. */
  dashboard?: readonly DashboardWidget[];
  /** Hooks mounted once per page by the root component, after the shell's own. */
  appEffects?: readonly (() => void)[];
  /** The recording activity, for the shell's readers (update banner, tour, native mirror). */
  recordingActivity?: ReadonlyStore<RecordingActivitySignal>;
  /** What makes a sign-out ask first. */
  signOutHolds?: readonly SignOutHold[];
  /** What makes closing a window ask first. */
  closeHolds?: readonly CloseHold[];
}

/**
 * Ids of the frame's hosted dialogs that the shell itself opens. The settings
 * dialog's open state is the UI preferences' `settingsOpen`, so the sidebar,
 * G then S and the tour open it through that store.
 */
export const FRAME_DIALOG = { createFolder: "create-folder", settings: "settings" } as const;
