import * as React from "react";
import { isDesktop } from "@shell/platform/flags";
import { openExternalUrl } from "@shell/platform/bridge";

/**
 * A link to an outside address. In the desktop shell it never navigates the
 * application's window: the address goes to the system's handler, which
 * opens only http and https addresses.
 */
export function ExternalLink({ onClick, href, ...props }: React.ComponentProps<"a">) {
  const handleClick = (event: React.MouseEvent<HTMLAnchorElement>) => {
    onClick?.(event);
    if (!isDesktop || event.defaultPrevented) return;
    event.preventDefault();
    if (href) void openExternalUrl(href);
  };
  return (
    <a
      data-slot="external-link"
      {...props}
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      onClick={handleClick}
    />
  );
}
