import { useEffect } from "react";
import type { PageBackend, Unlisten } from "../backend/client";
import { PAUSE_REQUEST_EVENT, type PauseRequest } from "../backend/contract";
import { readPauseRequest } from "./pauseRequest";

export const PAUSE_SUBSCRIBE_RETRY_MS = 5000;

/**
 * Subscribes to the command line's pause requests (`bonko --pause`,
 * `--resume`, forwarded by the running program) for the life of the page and
 * hands each well-formed one to `onRequest`, which must be stable. A request
 * that does not read is logged and changes nothing. A subscription that cannot
 * be made is logged and tried again every few seconds; the page goes on
 * meanwhile, with only the command line's pause unheard.
 */
export function usePauseRequests(listen: PageBackend["listen"], onRequest: (request: PauseRequest) => void): void {
  useEffect(() => {
    let cancelled = false;
    let unlisten: Unlisten | null = null;
    let retry: ReturnType<typeof setTimeout> | undefined;

    function subscribe(): void {
      listen(PAUSE_REQUEST_EVENT, (payload) => {
        const request = readPauseRequest(payload);
        if (request === null) console.error("Ignored a malformed pause request:", JSON.stringify(payload));
        else onRequest(request);
      }).then(
        (stop) => {
          if (cancelled) stop();
          else unlisten = stop;
        },
        (err: unknown) => {
          console.error("Failed to subscribe to pause requests:", err);
          if (!cancelled) retry = setTimeout(subscribe, PAUSE_SUBSCRIBE_RETRY_MS);
        },
      );
    }

    subscribe();
    return () => {
      cancelled = true;
      clearTimeout(retry);
      unlisten?.();
    };
  }, [listen, onRequest]);
}
