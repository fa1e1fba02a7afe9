// Flag pictures shipped with the program (flag-icons, MIT): drawn offline and
// telling no outside service who looks at them. Only the countries we show.
import ca from "flag-icons/flags/4x3/ca.svg";
import es from "flag-icons/flags/4x3/es.svg";
import fr from "flag-icons/flags/4x3/fr.svg";
import gb from "flag-icons/flags/4x3/gb.svg";
import no from "flag-icons/flags/4x3/no.svg";
import us from "flag-icons/flags/4x3/us.svg";

export const COUNTRY_FLAGS: Readonly<Record<"CA" | "ES" | "FR" | "GB" | "NO" | "US", string>> = Object.freeze({
  CA: ca,
  ES: es,
  FR: fr,
  GB: gb,
  NO: no,
  US: us,
});

/** The flag of each display language, by its code. */
export const LANGUAGE_FLAGS: Readonly<Record<string, string>> = Object.freeze({
  "en-US": us,
  "en-GB": gb,
  "en-CA": ca,
  "fr-FR": fr,
  "fr-CA": ca,
  "es-ES": es,
  "es-US": us,
  "nb-NO": no,
});

export function languageFlag(code: string): string | undefined {
  return Object.hasOwn(LANGUAGE_FLAGS, code) ? LANGUAGE_FLAGS[code] : undefined;
}
