import { clsx, type ClassValue } from "clsx";
import { extendTailwindMerge } from "tailwind-merge";

// The merger must know the theme's own text sizes, or "text-micro" would be
// taken for a colour and drop a real text colour beside it.
const merge = extendTailwindMerge({
  extend: {
    theme: {
      text: ["micro", "mini"],
      breakpoint: ["xs"],
    },
  },
});

/** Joins class names; of two conflicting utilities the later one wins. */
export function cn(...inputs: ClassValue[]): string {
  return merge(clsx(inputs));
}
