// Conversion of a stored tree into the form the tiling component draws.
import type { MosaicNode } from "react-mosaic-component";
import {
  isMultiSplitNode,
  isPaneNode,
  isTabsNode,
  isTwoWaySplitNode,
  normaliseLayout,
  type LayoutTree,
} from "./layoutTree";

/**
 * Every two-way split becomes a multi-way split with shares [p, 100 − p]
 * (none when p is absent); null members and empty groups are cleaned up
 * first so a damaged stored tree still draws. Anything unrecognised is dropped.
 */
export function toTilingTree(tree: unknown): MosaicNode<string> | null {
  const convert = (node: unknown): MosaicNode<string> | null => {
    if (isPaneNode(node)) return node;
    if (isTabsNode(node)) {
      const tabs = node.tabs.filter(isPaneNode);
      if (tabs.length === 0) return null;
      const index =
        typeof node.activeTabIndex === "number" && Number.isInteger(node.activeTabIndex) ? node.activeTabIndex : 0;
      return { type: "tabs", tabs, activeTabIndex: Math.min(Math.max(0, index), tabs.length - 1) };
    }
    if (isMultiSplitNode(node)) {
      const children = node.children.map(convert);
      const kept = children.filter((c): c is MosaicNode<string> => c !== null);
      if (kept.length === 0) return null;
      if (kept.length === 1) return kept[0] ?? null;
      const shares = node.splitPercentages;
      const usable =
        Array.isArray(shares) &&
        kept.length === node.children.length &&
        shares.length === kept.length &&
        shares.every((s) => typeof s === "number" && Number.isFinite(s) && s >= 0);
      return {
        type: "split",
        direction: node.direction === "column" ? "column" : "row",
        children: kept,
        ...(usable ? { splitPercentages: [...shares] } : {}),
      };
    }
    if (isTwoWaySplitNode(node)) {
      const first = convert(node.first);
      const second = convert(node.second);
      if (!first || !second) return first ?? second;
      const p = node.splitPercentage;
      const usable = typeof p === "number" && Number.isFinite(p) && p >= 0 && p <= 100;
      return {
        type: "split",
        direction: node.direction === "column" ? "column" : "row",
        children: [first, second],
        ...(usable ? { splitPercentages: [p, 100 - p] } : {}),
      };
    }
    return null;
  };
  return convert(normaliseLayout(tree) as LayoutTree);
}
