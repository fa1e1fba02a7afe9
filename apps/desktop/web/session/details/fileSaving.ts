// Saving a downloaded file where the user chooses; the notes' file saving is
// plugged in here so the popover does not depend on how it is done.
export interface FileSaving {
  downloadToFile(address: string, fileName: string): Promise<void>;
  saveErrorMessageKey(error: unknown, fallbackKey: string): string;
}

export const fileSaving: FileSaving = {
  downloadToFile: () => Promise.reject(new Error("Saving files is not available")),
  saveErrorMessageKey: (_error, fallbackKey) => fallbackKey,
};

export function setFileSaving(next: FileSaving): void {
  Object.assign(fileSaving, next);
}
