// Form state of the sign-in panels: each field checks itself on change and
// on leaving, and shows its first error once it has been touched.
import { useForm, type DefaultValues, type FieldValues, type Path } from "react-hook-form";
import { zodResolver } from "@hookform/resolvers/zod";
import type { z } from "zod";
import { fieldErrorText } from "./validation";

export function useAuthForm<T extends FieldValues>(schema: z.ZodType<T, T>, defaultValues: DefaultValues<T>) {
  const form = useForm<T>({
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    resolver: zodResolver(schema as any) as any,
    mode: "all",
    reValidateMode: "onChange",
    defaultValues,
    shouldFocusError: true,
  });
  const { errors, touchedFields, dirtyFields, isSubmitted, isSubmitting } = form.formState;
  const shownError = (field: Path<T>): string | null => {
    const touched =
      isSubmitted ||
      (touchedFields as Record<string, unknown>)[field] ||
      (dirtyFields as Record<string, unknown>)[field];
    return touched
      ? fieldErrorText((errors as Record<string, { message?: string } | undefined>)[field]?.message)
      : null;
  };
  const hasErrors = Object.keys(errors).length > 0;
  return { form, shownError, hasErrors, isSubmitting };
}
