// Named console loggers. The threshold is a build constant: only errors are
// written, and calls below it return before any text is built.

export type LogLevel = "debug" | "info" | "warn" | "error" | "silent";

const RANK: Record<LogLevel, number> = { debug: 0, info: 1, warn: 2, error: 3, silent: 4 };

const STYLE: Record<Exclude<LogLevel, "silent">, string> = {
  debug: "color: #877594",
  info: "color: #b493cd",
  warn: "color: #f59e0b",
  error: "color: #dc3545; font-weight: bold",
};

export const LOG_THRESHOLD: LogLevel = "error";

export interface Logger {
  debug(message: string, data?: unknown): void;
  info(message: string, data?: unknown): void;
  warn(message: string, data?: unknown): void;
  error(message: string, data?: unknown): void;
}

type ConsoleMethod = (...args: unknown[]) => void;

function consoleMethod(level: Exclude<LogLevel, "silent">): ConsoleMethod {
  // Looked up per call so that a replaced console (tests, devtools) is used.
  switch (level) {
    case "debug":
      return console.log;
    case "info":
      return console.info;
    case "warn":
      return console.warn;
    case "error":
      return console.error;
  }
}

function write(
  level: Exclude<LogLevel, "silent">,
  name: string,
  message: string,
  data: unknown,
  hasData: boolean,
): void {
  if (RANK[level] < RANK[LOG_THRESHOLD]) return;
  try {
    const time = new Date().toISOString().slice(11, 23);
    const prefix = `%c[${time}] [${level.toUpperCase()}] [${name}]`;
    const method = consoleMethod(level);
    if (hasData) method(prefix, STYLE[level], message, data);
    else method(prefix, STYLE[level], message);
  } catch {
    // A logger never throws into its caller.
  }
}

export function createLogger(name: string): Logger {
  const at =
    (level: Exclude<LogLevel, "silent">) =>
    (message: string, data?: unknown): void =>
      write(level, name, message, data, data !== undefined);
  return { debug: at("debug"), info: at("info"), warn: at("warn"), error: at("error") };
}
