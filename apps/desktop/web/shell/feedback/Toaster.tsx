import { Toaster as SonnerToaster, toast } from "sonner";

export { toast };

/** The one toast host of the page. */
export function Toaster() {
  return (
    <SonnerToaster
      position="bottom-right"
      richColors
      closeButton
      duration={4000}
      visibleToasts={3}
      gap={14}
      offset={24}
      mobileOffset={16}
      hotkey={["altKey", "KeyT"]}
    />
  );
}
