import { useEffect } from "react";
import type { PageBackend } from "../backend/client";
import type { InterfaceSize } from "../backend/contract";

/**
 * Has the backend grow the window and the page to `size` now and whenever it
 * changes. The backend already sized the window from the stored value before
 * the page ran, so the first call changes nothing the user could see.
 */
export function useInterfaceSize(invoke: PageBackend["invoke"], size: InterfaceSize): void {
  useEffect(() => {
    invoke("set_interface_size", { percent: size }).catch((err: unknown) => {
      // The window keeps its size; the setting is stored all the same.
      console.error("Failed to set the interface size:", err);
    });
  }, [invoke, size]);
}
