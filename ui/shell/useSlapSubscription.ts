import { useEffect, useState } from "react";
import type { PageBackend, Unlisten } from "../backend/client";

export const SUBSCRIBE_RETRY_MS = 5000;

/** Where the `slap` subscription stands: the splash waits until it is no longer pending. */
export type SubscriptionStatus = "pending" | "subscribed" | "failed";

/**
 * Subscribes to the backend's `slap` event for the life of the page and calls
 * `onSlap` for each one (the payload means nothing). `onSlap` must be stable.
 *
 * A subscription that cannot be made is logged and tried again every few
 * seconds; the start-up goes on meanwhile, so that a bridge hiccup costs slap
 * counting for a moment rather than leaving the window hidden for good.
 */
export function useSlapSubscription(listen: PageBackend["listen"], onSlap: () => void): SubscriptionStatus {
  const [status, setStatus] = useState<SubscriptionStatus>("pending");

  useEffect(() => {
    let cancelled = false;
    let unlisten: Unlisten | null = null;
    let retry: ReturnType<typeof setTimeout> | undefined;

    function subscribe(): void {
      listen("slap", () => {
        onSlap();
      }).then(
        (stop) => {
          if (cancelled) {
            stop();
            return;
          }
          unlisten = stop;
          setStatus("subscribed");
        },
        (err: unknown) => {
          console.error("Failed to subscribe to slap events:", err);
          if (cancelled) return;
          setStatus((current) => (current === "pending" ? "failed" : current));
          retry = setTimeout(subscribe, SUBSCRIBE_RETRY_MS);
        },
      );
    }

    subscribe();
    return () => {
      cancelled = true;
      clearTimeout(retry);
      unlisten?.();
    };
  }, [listen, onSlap]);

  return status;
}
