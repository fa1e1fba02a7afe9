import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { ErrorBoundary } from "@shell/i18n/ErrorBoundary";
import { Button } from "@shell/ui/button";

let failing = true;
function Fragile() {
  if (failing) throw new Error("render failed");
  return <p>recovered</p>;
}

describe("ErrorBoundary", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});

  it("shows the standard panel, fails again at once, and renders the children after a reset", async () => {
    failing = true;
    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    const user = userEvent.setup();
    expect(screen.getByRole("alert")).toHaveTextContent("Something went wrong");
    expect(screen.getByText(/An unexpected error occurred/)).toBeInTheDocument();
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["Try again"]);
    await user.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Something went wrong");
    failing = false;
    await user.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("recovered")).toBeInTheDocument();
  });

  it("logs the error with the component stack", () => {
    failing = true;
    const error = vi.mocked(console.error);
    error.mockClear();
    render(
      <ErrorBoundary title="Corvane ran into a problem">
        <Fragile />
      </ErrorBoundary>,
    );
    const line = error.mock.calls.find((c) => String(c[0]).includes("[ErrorBoundary]"));
    expect(line?.[2]).toBe("render failed");
    expect(line?.[3]).toMatchObject({ error: expect.any(Error), componentStack: expect.any(String) });
    expect(screen.getByRole("heading")).toHaveTextContent("Corvane ran into a problem");
  });

  it.each([
    ["homePath", { homePath: "/dashboard" }],
    ["onNavigateHome", { onNavigateHome: vi.fn() }],
  ])("offers the way home with %s", async (_name, props) => {
    failing = true;
    render(
      <ErrorBoundary {...props}>
        <Fragile />
      </ErrorBoundary>,
    );
    const home = screen.getByRole("button", { name: "Go to dashboard" });
    failing = false;
    await userEvent.setup().click(home);
    expect(screen.getByText("recovered")).toBeInTheDocument();
    if ("onNavigateHome" in props) expect(props.onNavigateHome).toHaveBeenCalledTimes(1);
  });

  it("draws its buttons as the kit's Button does, without loading the kit", () => {
    failing = true;
    const { container } = render(
      <ErrorBoundary homePath="/dashboard">
        <Fragile />
      </ErrorBoundary>,
    );
    const attributes = (el: Element) => Object.fromEntries([...el.attributes].map((a) => [a.name, a.value]));
    const drawn = [...container.querySelectorAll("button")].map(attributes);
    const kit = render(
      <>
        <Button>a</Button>
        <Button variant="outline">b</Button>
      </>,
    );
    expect(drawn).toEqual([...kit.container.querySelectorAll("button")].map(attributes));
  });

  it("uses a given fallback with the reset", async () => {
    failing = true;
    render(
      <ErrorBoundary fallback={(error, reset) => <button onClick={reset}>{`retry after ${error.message}`}</button>}>
        <Fragile />
      </ErrorBoundary>,
    );
    failing = false;
    await userEvent.setup().click(screen.getByRole("button", { name: "retry after render failed" }));
    expect(screen.getByText("recovered")).toBeInTheDocument();
  });
});
