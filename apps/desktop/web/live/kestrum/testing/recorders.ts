// What the Kestrum tests read back: log lines and toasts, recorded by the
// module doubles below (each test file passes them to vi.mock).
export const logs: string[] = [];
/** The data given with each log line, in order. */
export const logData: unknown[] = [];
export const toasts: string[] = [];

export const loggerModule = {
  createLogger: (name: string) => {
    const at = (level: string) => (message: string, data?: unknown) => {
      logs.push(`${name} ${level} ${message}`);
      logData.push(data);
    };
    return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
  },
};

export const toasterModule = {
  toast: {
    error: (m: string) => void toasts.push(`error ${m}`),
    info: (m: string) => void toasts.push(`info ${m}`),
    success: (m: string) => void toasts.push(`success ${m}`),
  },
};
