// The kit's button looks, apart from the button itself: the build step that
// merges the first page's class names (firstPageLooks.ts) reads them in Node.
import { cva, type VariantProps } from "class-variance-authority";

// Hover effects apply only to usable buttons: neither disabled nor aria-disabled.
export const buttonVariants = cva(
  [
    "inline-flex shrink-0 items-center justify-center rounded-md border border-transparent font-medium whitespace-nowrap transition-all outline-none select-none",
    "focus-visible:border-ring focus-visible:ring-2 focus-visible:ring-ring/30 dark:focus-visible:ring-ring",
    "motion-safe:[&:not([aria-haspopup])]:active:translate-y-px",
    "aria-invalid:border-destructive aria-invalid:ring-2 aria-invalid:ring-destructive/20",
    "disabled:cursor-not-allowed aria-disabled:cursor-not-allowed",
    "[&_svg]:pointer-events-none [&_svg]:shrink-0",
  ],
  {
    variants: {
      variant: {
        default: [
          "bg-primary text-primary-foreground",
          "not-disabled:not-aria-disabled:hover:shadow-md not-disabled:not-aria-disabled:hover:brightness-110 motion-safe:not-disabled:not-aria-disabled:hover:scale-105",
          "disabled:bg-disabled disabled:text-disabled-foreground disabled:shadow-none",
        ],
        outline: [
          "border-border dark:bg-input/30",
          "not-disabled:not-aria-disabled:hover:bg-accent not-disabled:not-aria-disabled:hover:text-foreground not-disabled:not-aria-disabled:hover:shadow-md not-disabled:not-aria-disabled:hover:brightness-110 motion-safe:not-disabled:not-aria-disabled:hover:scale-105",
          "aria-expanded:bg-muted aria-expanded:text-foreground",
          "disabled:border-transparent disabled:bg-disabled disabled:text-disabled-foreground disabled:shadow-none",
        ],
        secondary: [
          "bg-secondary text-secondary-foreground",
          "not-disabled:not-aria-disabled:hover:bg-secondary/80",
          "aria-expanded:bg-secondary aria-expanded:text-secondary-foreground",
          "disabled:bg-disabled disabled:text-disabled-foreground",
        ],
        ghost: [
          "not-disabled:not-aria-disabled:hover:bg-muted not-disabled:not-aria-disabled:hover:text-foreground dark:not-disabled:not-aria-disabled:hover:bg-muted/50",
          "aria-expanded:bg-muted aria-expanded:text-foreground",
          "disabled:bg-transparent disabled:text-disabled-foreground",
        ],
        destructive: [
          // Reds past the tokens on the tint (darker in light, lighter in dark): 4.5:1 on tinted pages too.
          "bg-destructive/10 text-[#a11b29] dark:bg-destructive/20 dark:text-[#ff8a8f]",
          "not-disabled:not-aria-disabled:hover:bg-destructive/25 dark:not-disabled:not-aria-disabled:hover:bg-destructive/35 not-disabled:not-aria-disabled:hover:shadow-md not-disabled:not-aria-disabled:hover:brightness-110 motion-safe:not-disabled:not-aria-disabled:hover:scale-105",
          "focus-visible:border-destructive/40 focus-visible:ring-destructive/20 dark:focus-visible:ring-destructive/40",
          "disabled:bg-disabled disabled:text-disabled-foreground disabled:shadow-none",
        ],
        link: ["text-primary underline-offset-4 not-disabled:not-aria-disabled:hover:underline"],
      },
      size: {
        default:
          "h-10 gap-2 px-4 text-sm has-data-[icon=inline-end]:pr-3 has-data-[icon=inline-start]:pl-3 [&_svg:not([class*='size-'])]:size-4",
        xs: "h-6 gap-1 rounded-sm px-2 text-micro has-data-[icon=inline-end]:pr-1.5 has-data-[icon=inline-start]:pl-1.5 [&_svg:not([class*='size-'])]:size-2.5",
        sm: "h-8 gap-1.5 px-3 text-xs has-data-[icon=inline-end]:pr-2 has-data-[icon=inline-start]:pl-2 [&_svg:not([class*='size-'])]:size-3.5",
        lg: "h-12 gap-2 px-6 text-base has-data-[icon=inline-end]:pr-4 has-data-[icon=inline-start]:pl-4 [&_svg:not([class*='size-'])]:size-4",
        icon: "size-11 [&_svg:not([class*='size-'])]:size-3.5",
        "icon-xs": "size-11 rounded-sm [&_svg:not([class*='size-'])]:size-2.5",
        "icon-sm": "size-11 [&_svg:not([class*='size-'])]:size-3",
        "icon-lg": "size-11 [&_svg:not([class*='size-'])]:size-4",
      },
    },
    defaultVariants: { variant: "default", size: "default" },
  },
);

export type ButtonVariant = NonNullable<VariantProps<typeof buttonVariants>["variant"]>;
export type ButtonSize = NonNullable<VariantProps<typeof buttonVariants>["size"]>;
