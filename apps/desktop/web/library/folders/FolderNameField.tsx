// A name field of at most 50 UTF-16 units with its error and counter line.
import { useId } from "react";
import { Input } from "@shell/ui/input";

export const MAX_NAME_LENGTH = 50;

export interface FolderNameFieldProps {
  id: string;
  label: React.ReactNode;
  value: string;
  onChange(value: string): void;
  error: string | null;
  placeholder?: string;
  disabled?: boolean;
}

export function FolderNameField({ id, label, value, onChange, error, placeholder, disabled }: FolderNameFieldProps) {
  const errorId = useId();
  const counterId = useId();
  return (
    <div className="flex flex-col gap-2">
      <label htmlFor={id} className="text-sm font-medium">
        {label}
      </label>
      <Input
        id={id}
        autoFocus
        value={value}
        maxLength={MAX_NAME_LENGTH}
        placeholder={placeholder}
        disabled={disabled}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? errorId : counterId}
        onChange={(e) => {
          // A longer change (a paste past the limit) is not taken.
          if (e.target.value.length <= MAX_NAME_LENGTH) onChange(e.target.value);
        }}
      />
      <div className="flex items-start justify-between gap-3 text-xs">
        {error ? (
          <p id={errorId} role="alert" className="text-destructive">
            {error}
          </p>
        ) : (
          <span />
        )}
        <span id={counterId} aria-live="polite" className="shrink-0 text-muted-foreground tabular-nums">
          {value.length}/{MAX_NAME_LENGTH}
        </span>
      </div>
    </div>
  );
}
