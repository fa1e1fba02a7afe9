// The instructor's running Kestrum recording, shown above the dashboard.
export function KestrumWatch(_props: { enabled: boolean }) {
  return null;
}
