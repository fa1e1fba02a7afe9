import * as React from "react";

/** The brand mark in the current text colour; always hidden from assistive technology. */
export function Logo({ width = 56, height = 56, ...props }: React.ComponentProps<"svg">) {
  return (
    <svg
      viewBox="0 0 56 56"
      width={width}
      height={height}
      fill="currentColor"
      aria-hidden="true"
      focusable="false"
      {...props}
    >
      {/* An open ring, like a "C", with a bird's wing across its opening. */}
      <path d="M28 4C14.75 4 4 14.75 4 28s10.75 24 24 24c6.2 0 11.86-2.36 16.12-6.22l-5.2-5.6A16.3 16.3 0 0 1 28 44.3C19 44.3 11.7 37 11.7 28S19 11.7 28 11.7c4.2 0 8.03 1.6 10.92 4.2l5.2-5.62A23.9 23.9 0 0 0 28 4Z" />
      <path d="M52 19.5c-7.9.4-15.4 3.6-20.6 9.3-1.9 2.1-3.4 4.4-4.5 6.9 4.1-2.4 8.8-3.6 13.5-3.4-2.7 1.3-5.1 3.2-6.9 5.6 6.9-.9 12.9-5.4 15.6-11.8.9-2.1 1.5-4.3 1.9-6.6h1Z" />
    </svg>
  );
}
