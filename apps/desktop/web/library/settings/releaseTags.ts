// Each release-notes section heading's icon, by its trimmed lower-case title.
import {
  AccessibilityIcon,
  CaptionsIcon,
  GraduationCapIcon,
  MicIcon,
  PresentationIcon,
  ShieldAlertIcon,
  SparklesIcon,
  UsersIcon,
  WrenchIcon,
  type LucideIcon,
} from "lucide-react";

export interface ReleaseSectionTag {
  icon: LucideIcon;
  className: string;
}

const CHIP = "bg-muted text-muted-foreground";
const tag = (icon: LucideIcon): ReleaseSectionTag => ({ icon, className: CHIP });

export const RELEASE_SECTION_TAGS: Readonly<Record<string, ReleaseSectionTag>> = Object.freeze({
  "introducing kestrum": tag(PresentationIcon),
  "study tools": tag(GraduationCapIcon),
  "notes and accessibility": tag(AccessibilityIcon),
  "recording and capture": tag(MicIcon),
  "sharing and collaboration": tag(UsersIcon),
  "live captioning": tag(CaptionsIcon),
  refinements: tag(WrenchIcon),
  "new features": tag(SparklesIcon),
  improvements: tag(WrenchIcon),
  "bug fixes": tag(ShieldAlertIcon),
});

export const FALLBACK_SECTION_TAG: ReleaseSectionTag = tag(SparklesIcon);

export function findSectionTag(title: string): ReleaseSectionTag | undefined {
  const key = title.trim().toLowerCase();
  return Object.hasOwn(RELEASE_SECTION_TAGS, key) ? RELEASE_SECTION_TAGS[key] : undefined;
}

export function sectionTagFor(title: string): ReleaseSectionTag {
  return findSectionTag(title) ?? FALLBACK_SECTION_TAG;
}
