import { Link } from "@tanstack/react-router";
import { Logo } from "@shell/ui/logo";

export function BackToLogo({ to, label }: { to: "/" | "/login"; label: string }) {
  return (
    <Link
      to={to}
      aria-label={label}
      className="inline-flex rounded focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring"
    >
      <Logo width={48} height={48} />
    </Link>
  );
}
