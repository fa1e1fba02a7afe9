// The stored pane layout: a tree of splits and tabs kept as JSON by its
// owners. Every function here is pure and accepts any JSON value, because a
// stored tree may be old, hand-edited or half written.

export type LayoutDirection = "row" | "column";

/** Two children; `splitPercentage` is the first child's share (absent: 50). */
export interface LayoutTwoWaySplit {
  direction: LayoutDirection;
  first: LayoutNode;
  second: LayoutNode;
  splitPercentage?: number;
}

/** Two or more children with one share per child (absent: equal shares). */
export interface LayoutMultiSplit {
  type: "split";
  direction: LayoutDirection;
  children: LayoutNode[];
  splitPercentages?: number[];
}

export interface LayoutTabs {
  type: "tabs";
  tabs: string[];
  activeTabIndex: number;
}

export type LayoutNode = string | LayoutTwoWaySplit | LayoutMultiSplit | LayoutTabs;
/** A layout, or null when no pane is open. */
export type LayoutTree = LayoutNode | null;

export const MIN_SPLIT_PERCENT = 5;
export const MIN_PANE_SIZE_PX = 258;
/** `insertPane` gives the existing tree this share and the new pane the rest. */
export const NEW_PANE_SPLIT_PERCENT = 70;
export const RECORDING_TILING_MIN_PERCENT = 15;
export const SESSION_TILING_MIN_PERCENT = 10;

type Obj = Record<string, unknown>;

const isObject = (v: unknown): v is Obj => typeof v === "object" && v !== null && !Array.isArray(v);

// Recognition is by shape, in this order; the `type` field is never consulted.
export const isPaneNode = (v: unknown): v is string => typeof v === "string";
export const isTabsNode = (v: unknown): v is LayoutTabs => isObject(v) && Array.isArray(v.tabs);
export const isMultiSplitNode = (v: unknown): v is LayoutMultiSplit =>
  isObject(v) && !Array.isArray(v.tabs) && Array.isArray(v.children);
export const isTwoWaySplitNode = (v: unknown): v is LayoutTwoWaySplit =>
  isObject(v) && !Array.isArray(v.tabs) && !Array.isArray(v.children) && v.first !== undefined;

const isNone = (v: unknown): boolean => v === null || v === undefined;
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const shareList = (node: Obj): unknown[] | undefined =>
  Array.isArray(node.splitPercentages) ? (node.splitPercentages as unknown[]) : undefined;

function withoutKey<T extends Obj>(node: T, key: string): T {
  const copy = { ...node };
  delete copy[key];
  return copy;
}

export function removePane(tree: unknown, paneId: string): LayoutTree {
  if (isNone(tree)) return null;
  if (isPaneNode(tree)) return tree === paneId ? null : tree;
  if (isTabsNode(tree)) {
    const tabs = tree.tabs.filter((t) => t !== paneId);
    if (tabs.length === 0) return null;
    if (tabs.length === 1) return tabs[0] as LayoutNode;
    const old = finite(tree.activeTabIndex) ? tree.activeTabIndex : 0;
    return { ...tree, tabs, activeTabIndex: Math.min(old, tabs.length - 1) };
  }
  if (isMultiSplitNode(tree)) {
    const shares = shareList(tree as unknown as Obj);
    const kept: LayoutNode[] = [];
    let everyShareFound = true;
    tree.children.forEach((child, i) => {
      const next = removePane(child, paneId);
      if (next === null) return;
      kept.push(next);
      if (!shares || i >= shares.length || shares[i] === undefined) everyShareFound = false;
    });
    if (kept.length === 0) return null;
    if (kept.length === 1) return kept[0] as LayoutNode;
    const base = withoutKey(tree as unknown as Obj, "splitPercentages") as unknown as LayoutMultiSplit;
    if (shares && everyShareFound)
      return { ...base, children: kept, splitPercentages: kept.map(() => 100 / kept.length) };
    return { ...base, children: kept };
  }
  if (isTwoWaySplitNode(tree)) {
    const first = removePane(tree.first, paneId);
    const second = removePane(tree.second, paneId);
    if (first === null && second === null) return null;
    if (first === null) return second;
    if (second === null) return first;
    return { ...tree, first, second };
  }
  return tree as LayoutTree;
}

export function normaliseLayout(tree: unknown): LayoutTree {
  if (isNone(tree)) return null;
  if (isPaneNode(tree)) return tree;
  if (isTabsNode(tree)) {
    if (tree.tabs.length === 0) return null;
    if (tree.tabs.length === 1) return tree.tabs[0] as LayoutNode;
    return tree;
  }
  if (isMultiSplitNode(tree)) {
    const children = tree.children.map(normaliseLayout).filter((c): c is LayoutNode => c !== null);
    if (children.length === 0) return null;
    if (children.length === 1) return children[0] as LayoutNode;
    const shares = shareList(tree as unknown as Obj);
    if (shares && shares.length === children.length && shares.some((s) => finite(s) && s < MIN_SPLIT_PERCENT)) {
      return { ...tree, children, splitPercentages: children.map(() => 100 / children.length) };
    }
    return { ...tree, children };
  }
  if (isTwoWaySplitNode(tree)) {
    const first = normaliseLayout(tree.first);
    const second = normaliseLayout(tree.second);
    if (first === null && second === null) return null;
    if (first === null) return second;
    if (second === null) return first;
    const p = tree.splitPercentage;
    if (finite(p) && (p < MIN_SPLIT_PERCENT || p > 100 - MIN_SPLIT_PERCENT))
      return { ...tree, first, second, splitPercentage: 50 };
    return { ...tree, first, second };
  }
  return tree as LayoutTree;
}

function smallestAlong(tree: unknown, size: number, along: LayoutDirection): number {
  if (isNone(tree) || !(size > 0) || isPaneNode(tree) || isTabsNode(tree)) return size;
  if (isMultiSplitNode(tree)) {
    const n = tree.children.length;
    if (n === 0) return size;
    const shares = shareList(tree as unknown as Obj);
    let min = Infinity;
    tree.children.forEach((child, i) => {
      let childSize = size;
      if (tree.direction === along) {
        const share = shares ? shares[i] : 100 / n;
        childSize = finite(share) ? (size * share) / 100 : 0;
      }
      min = Math.min(min, smallestAlong(child, childSize, along));
    });
    return min;
  }
  if (isTwoWaySplitNode(tree)) {
    const p = finite(tree.splitPercentage) ? tree.splitPercentage : 50;
    const split = tree.direction === along;
    const firstSize = split ? (size * p) / 100 : size;
    const secondSize = split ? (size * (100 - p)) / 100 : size;
    const a = smallestAlong(tree.first, firstSize, along);
    const b = isNone(tree.second) ? size : smallestAlong(tree.second, secondSize, along);
    return Math.min(a, b);
  }
  return size;
}

export const smallestPaneWidth = (tree: unknown, containerWidth: number): number =>
  smallestAlong(tree, containerWidth, "row");
export const smallestPaneHeight = (tree: unknown, containerHeight: number): number =>
  smallestAlong(tree, containerHeight, "column");

export function sameLayoutShape(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (isNone(a) || isNone(b)) return isNone(a) && isNone(b);
  if (isPaneNode(a) || isPaneNode(b)) return a === b;
  if (isTabsNode(a) || isTabsNode(b)) {
    return isTabsNode(a) && isTabsNode(b) && a.tabs.length === b.tabs.length && a.tabs.every((t, i) => t === b.tabs[i]);
  }
  if (isMultiSplitNode(a) || isMultiSplitNode(b)) {
    return (
      isMultiSplitNode(a) &&
      isMultiSplitNode(b) &&
      a.direction === b.direction &&
      a.children.length === b.children.length &&
      a.children.every((c, i) => sameLayoutShape(c, b.children[i]))
    );
  }
  if (!isObject(a) || !isObject(b) || a.direction !== b.direction) return false;
  if (a.first !== undefined || b.first !== undefined) {
    return sameLayoutShape(a.first, b.first) && sameLayoutShape(a.second, b.second);
  }
  return true;
}

/** The tree to keep after the tiling reported `next` while `previous` is shown. */
export function guardLayoutResize(
  next: unknown,
  previous: unknown,
  width: number,
  height: number,
  minWidth: number,
  minHeight: number,
): LayoutTree {
  if (isNone(next) || !sameLayoutShape(next, previous)) return (next ?? null) as LayoutTree;
  if (width > 0) {
    const w = smallestPaneWidth(next, width);
    if (w < minWidth && w < smallestPaneWidth(previous, width)) return previous as LayoutTree;
  }
  if (height > 0) {
    const h = smallestPaneHeight(next, height);
    if (h < minHeight && h < smallestPaneHeight(previous, height)) return previous as LayoutTree;
  }
  return next as LayoutTree;
}

export function insertPane(
  tree: unknown,
  paneId: string,
  width: number,
  height: number,
  minWidth: number,
  minHeight: number,
): LayoutTwoWaySplit {
  const first = (tree ?? null) as LayoutNode;
  const row: LayoutTwoWaySplit = { direction: "row", first, second: paneId, splitPercentage: NEW_PANE_SPLIT_PERCENT };
  if (width <= 0 || smallestPaneWidth(row, width) >= minWidth) return row;
  const column: LayoutTwoWaySplit = {
    direction: "column",
    first,
    second: paneId,
    splitPercentage: NEW_PANE_SPLIT_PERCENT,
  };
  if (height > 0 && smallestPaneHeight(column, height) < minHeight) return row;
  return column;
}

export function layoutPaneIds(tree: unknown): Set<string> {
  const ids = new Set<string>();
  const walk = (node: unknown): void => {
    if (isNone(node)) return;
    if (isPaneNode(node)) {
      ids.add(node);
      return;
    }
    if (!isObject(node)) return;
    if (Array.isArray(node.tabs)) {
      for (const t of node.tabs) if (isPaneNode(t)) ids.add(t);
      return;
    }
    if (Array.isArray(node.children)) {
      node.children.forEach(walk);
      return;
    }
    walk(node.first);
    walk(node.second);
  };
  walk(tree);
  return ids;
}

export const NARROW_QUERY = "(max-width: 640px)";
export const EXTRA_SMALL_QUERY = "(max-width: 450px)";

/** The number of panes a window may show; Infinity when unlimited. */
export function maxPanesForWidth(isNarrow: boolean, isExtraSmall: boolean): number {
  if (isExtraSmall) return 1;
  if (isNarrow) return 2;
  return Infinity;
}

/** The open panes to close, least wanted first, so that at most `max` stay open. */
export function panesOverLimit(openIds: readonly string[], max: number, preferenceOrder: readonly string[]): string[] {
  if (!Number.isFinite(max) || openIds.length <= max) return [];
  const open = new Set(openIds);
  const over = openIds.length - Math.max(0, max);
  return [...preferenceOrder]
    .reverse()
    .filter((id) => open.has(id))
    .slice(0, over);
}
