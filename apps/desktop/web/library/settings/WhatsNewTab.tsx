// The release notes shipped with the program: the latest in full, then the earlier ones.
import { useTranslation } from "@shell/i18n";
import { cn } from "@shell/lib/cn";
import { stripEmphasis, type Release, type ReleaseSection } from "@shell/releaseNotes/releaseNotes";
import { sectionTagFor } from "./releaseTags";

function Section({ section }: { section: ReleaseSection }) {
  const tag = sectionTagFor(section.title);
  const Icon = tag.icon;
  return (
    <section className="flex flex-col gap-2">
      <span
        className={cn(
          "inline-flex w-fit items-center gap-1.5 rounded-full px-2.5 py-1 text-xs font-semibold tracking-wider uppercase",
          tag.className,
        )}
      >
        <Icon className="size-3.5" aria-hidden="true" />
        {section.title}
      </span>
      {section.body.map((paragraph, i) => (
        <p key={i} className="text-sm text-muted-foreground">
          {stripEmphasis(paragraph)}
        </p>
      ))}
      {section.items.length > 0 ? (
        <ul className="list-outside list-disc space-y-1 pl-5 text-sm text-muted-foreground">
          {section.items.map((item, i) => (
            <li key={i}>{stripEmphasis(item)}</li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}

function ReleaseBody({ release }: { release: Release }) {
  return (
    <div className={cn("flex flex-col", release.sections.length > 0 ? "gap-8" : "gap-3")}>
      {release.intro.map((paragraph, i) => (
        <p key={i} className="text-sm text-muted-foreground">
          {stripEmphasis(paragraph)}
        </p>
      ))}
      {release.highlights.length > 0 ? (
        <ul className="list-outside list-disc space-y-1 pl-5 text-sm text-foreground">
          {release.highlights.map((item, i) => (
            <li key={i}>{stripEmphasis(item)}</li>
          ))}
        </ul>
      ) : null}
      {release.sections.map((section, i) => (
        <Section key={i} section={section} />
      ))}
    </div>
  );
}

export function WhatsNewTab({ releases }: { releases: readonly Release[] }) {
  const { t } = useTranslation();
  const [latest, ...earlier] = releases;
  if (!latest)
    return (
      <p role="status" className="flex h-full items-center justify-center text-sm text-muted-foreground">
        {t("settings.releaseNotesUnavailable")}
      </p>
    );
  return (
    <div className="flex flex-col gap-10">
      <article className="flex flex-col gap-4" data-testid="release-latest">
        <div className="flex flex-col gap-1">
          <h3 className="flex items-center gap-2 font-heading text-xl font-semibold">
            {t("settings.whatsNew")}
            <span className="rounded-full bg-primary/10 px-2 py-0.5 text-xs font-semibold text-primary">
              v{latest.version}
            </span>
          </h3>
          <p className="text-sm text-muted-foreground">{t("settings.released", { date: latest.date })}</p>
        </div>
        <ReleaseBody release={latest} />
      </article>
      {earlier.length > 0 ? (
        <>
          <hr className="border-border" />
          <h3 className="font-heading text-lg font-semibold">{t("settings.previousUpdates")}</h3>
          {earlier.map((release, i) => (
            <article key={`${release.version}-${i}`} className="flex flex-col gap-3">
              <h4 className="flex items-baseline gap-2 text-base font-semibold">
                v{release.version}
                <span className="text-sm font-normal text-muted-foreground">{release.date}</span>
              </h4>
              <ReleaseBody release={release} />
            </article>
          ))}
        </>
      ) : null}
    </div>
  );
}
