import { act } from "@testing-library/react";
import { vi } from "vitest";

/** Lets `ms` of page time pass under fake timers, running every timer and request that falls in it. */
export async function elapse(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}
