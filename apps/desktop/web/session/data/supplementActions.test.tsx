import { Blob as NodeBlob, File as NodeFile } from "node:buffer";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { renderHook } from "@testing-library/react";
import { freshClient, startTestStandin, storeTokensFor, type Standin } from "@shell/test/standin";

// Node's fetch sends Node's blobs as bodies; jsdom's are not readable to it.
vi.stubGlobal("Blob", NodeBlob);
vi.stubGlobal("File", NodeFile);

import type { SessionDetail } from "../../data/sessionDetail/sessionMedia";
import { INITIAL_SESSION_DATA } from "./loadSession";
import { useSessionActions } from "./useSessionData";

let standin: Standin;
beforeAll(async () => {
  standin = await startTestStandin();
});
afterAll(() => standin.close());
beforeEach(async () => {
  freshClient(standin, { reseed: true });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  await storeTokensFor(standin, "student");
});

function actionsFor(sessionId: string) {
  const setSession = vi.fn<(s: SessionDetail | null) => void>();
  const { result } = renderHook(() => useSessionActions(sessionId, { ...INITIAL_SESSION_DATA, setSession }));
  return { actions: result.current.supplementsActions, setSession };
}

const ownSession = () => {
  const me = standin.state.demo.student.id;
  return [...standin.state.sessions.values()].find((s) => s.userId === me)!;
};

describe("the session page's supplementary actions", () => {
  it("upload, download without the bearer, and delete each re-read the session", async () => {
    const session = ownSession();
    const { actions, setSession } = actionsFor(session.id);
    const progress: [number, number][] = [];
    const id = await actions.onUpload(
      new File(["%PDF-1.4 handout"], "Handout.PDF", { type: "application/pdf" }),
      (c, t) => progress.push([c, t]),
    );
    expect(progress.at(-1)).toEqual([1, 1]);
    expect(setSession).toHaveBeenCalledTimes(1);
    expect(setSession.mock.calls[0]![0]!.uploads.map((u) => u.id)).toContain(id);
    expect(standin.control.requests({ method: "POST", path: "/self/uploads" })[0]!.body).toMatchObject({
      type: "cv-supplementary",
      mimeType: "application/pdf",
      fileExtension: "pdf",
      title: "Handout.PDF",
    });

    const address = await actions.onDownload(id);
    const answer = await fetch(address, { credentials: "omit" });
    expect(answer.status).toBe(200);
    expect(await answer.text()).toBe("%PDF-1.4 handout");

    await actions.onDelete(id);
    expect(setSession).toHaveBeenCalledTimes(2);
    expect(setSession.mock.calls[1]![0]!.uploads.map((u) => u.id)).not.toContain(id);
    const gone = await fetch(address);
    expect(gone.status).toBe(404);
  });

  it("a refused upload fails the action; a failed re-read after a stored file does not", async () => {
    const session = ownSession();
    const { actions, setSession } = actionsFor(session.id);
    standin.control.addRule({ method: "POST", path: "/self/uploads", status: 500 });
    await expect(actions.onUpload(new File(["x"], "a.txt"))).rejects.toMatchObject({ status: 500 });
    standin.control.addRule({ method: "GET", path: `/self/sessions/${session.id}`, status: 503 });
    await expect(actions.onUpload(new File(["x"], "b.txt"))).resolves.toEqual(expect.any(String));
    expect(setSession).not.toHaveBeenCalled();
  });

  it("a refused presigned address answers 403 with an empty reason phrase", async () => {
    const session = ownSession();
    const { actions } = actionsFor(session.id);
    const id = await actions.onUpload(new File(["x"], "c.txt"));
    await fetch(`${standin.url}/__standin/media-fault`, {
      method: "PUT",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ uploadId: id, mode: "forbidden" }),
    });
    const answer = await fetch(await actions.onDownload(id));
    expect([answer.status, answer.statusText]).toEqual([403, ""]);
  });
});
