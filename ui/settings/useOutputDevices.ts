import { useEffect, useState } from "react";
import type { PageBackend, Unlisten } from "../backend/client";
import { OUTPUTS_CHANGED_EVENT, type OutputDevice } from "../backend/contract";
import { outputDevicesOf } from "./outputOptions";

/**
 * The output devices present, kept up to date while the caller is shown: the
 * change event is listened to first, so no change between the two is missed,
 * then the list is asked for. Without an answer the list stays empty and only
 * the system's default (and a chosen device) is offered.
 */
export function useOutputDevices(backend: Pick<PageBackend, "invoke" | "listen">): readonly OutputDevice[] {
  const { invoke, listen } = backend;
  const [devices, setDevices] = useState<readonly OutputDevice[]>([]);
  useEffect(() => {
    const shown = { isOver: false };
    let unlisten: Unlisten | null = null;
    const showList = (list: unknown) => {
      if (!shown.isOver) setDevices(outputDevicesOf(list));
    };
    listen(OUTPUTS_CHANGED_EVENT, showList)
      .then(async (stop) => {
        if (shown.isOver) {
          stop();
          return;
        }
        unlisten = stop;
        showList(await invoke("list_outputs"));
      })
      .catch((err: unknown) => {
        console.error("Failed to list the output devices:", err);
      });
    return () => {
      shown.isOver = true;
      unlisten?.();
    };
  }, [invoke, listen]);
  return devices;
}
