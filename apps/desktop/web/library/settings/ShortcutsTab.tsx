// A fixed reference of the keyboard shortcuts, shorter for note-takers.
import { Fragment } from "react";
import { KeyboardIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import { isDesktop } from "@shell/platform/flags";
import { shortcutGroups } from "./shortcuts";

export function ShortcutsTab({ noteTaker }: { noteTaker: boolean }) {
  const { t } = useTranslation();
  const groups = shortcutGroups({ noteTaker, desktop: isDesktop });
  return (
    <div className="flex flex-col gap-6">
      <h3 className="flex items-center gap-2 font-heading text-xl font-semibold">
        <KeyboardIcon className="size-5" aria-hidden="true" />
        {t("settings.keyboardShortcuts")}
      </h3>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        {groups.map((group) => {
          const headingId = `shortcuts-${group.id}`;
          return (
            <section
              key={group.id}
              aria-labelledby={headingId}
              className="flex flex-col gap-2 rounded-lg border border-border p-4"
            >
              <h4
                id={headingId}
                className="border-b border-border pb-2 text-center text-xs font-bold tracking-wide uppercase"
              >
                {group.titleKey ? t(group.titleKey) : group.title}
              </h4>
              <ul className="flex flex-col gap-2">
                {group.shortcuts.map((shortcut) => (
                  <li key={`${shortcut.keys}-${shortcut.description}`} className="flex items-center gap-3 text-sm">
                    <span className="flex-1">
                      {shortcut.descriptionKey ? t(shortcut.descriptionKey) : shortcut.description}
                    </span>
                    <span className="flex items-center gap-1">
                      {shortcut.keys.split(" then ").map((step, i) => (
                        <Fragment key={i}>
                          {i > 0 ? <span className="text-xs text-muted-foreground">then</span> : null}
                          <kbd className="rounded border border-border bg-muted px-1.5 py-0.5 font-mono text-xs">
                            {step}
                          </kbd>
                        </Fragment>
                      ))}
                    </span>
                  </li>
                ))}
              </ul>
            </section>
          );
        })}
      </div>
    </div>
  );
}
