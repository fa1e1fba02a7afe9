import { useEffect, useState } from "react";

export type Politeness = "polite" | "assertive";

type Sink = (text: string, politeness: Politeness) => void;

let sink: Sink | null = null;
const queue: Array<[string, Politeness]> = [];

/** Speaks a text through the screen-reader announcer, or queues it until one is mounted. */
export function announce(text: string, politeness: Politeness = "polite"): void {
  if (sink) sink(text, politeness);
  else queue.push([text, politeness]);
}

const NBSP = "\u00a0";

/** The same text again gets a trailing no-break space, so the region changes and is read again. */
export function nextAnnouncement(current: string, text: string): string {
  return current === text ? text + NBSP : text;
}

/** Two regions visible only to assistive technology. Mounted once by the application root. */
export function Announcer() {
  const [polite, setPolite] = useState("");
  const [assertive, setAssertive] = useState("");

  useEffect(() => {
    const mine: Sink = (text, politeness) => {
      const set = politeness === "assertive" ? setAssertive : setPolite;
      set((current) => nextAnnouncement(current, text));
    };
    sink = mine;
    for (const [text, politeness] of queue.splice(0)) mine(text, politeness);
    return () => {
      if (sink === mine) sink = null;
    };
  }, []);

  return (
    <>
      <div role="status" aria-live="polite" aria-atomic="true" className="sr-only" data-testid="announcer-polite">
        {polite}
      </div>
      <div role="alert" aria-live="assertive" aria-atomic="true" className="sr-only" data-testid="announcer-assertive">
        {assertive}
      </div>
    </>
  );
}
