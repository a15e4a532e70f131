// The "Output" list: the system's default first, then the devices present in the
// order the sound library lists them, then the chosen one if it is away.

import type { OutputDevice } from "../backend/contract";
import type { OutputChoice } from "../preferences/storedPreferences";

export const SYSTEM_DEFAULT_LABEL = "System default";

export interface OutputOption {
  /** The device's id; "" is the system's default. */
  id: string;
  label: string;
}

export function outputOptions(present: readonly OutputDevice[], chosen: OutputChoice): OutputOption[] {
  const options: OutputOption[] = [
    { id: "", label: SYSTEM_DEFAULT_LABEL },
    ...present.map((device) => ({ id: device.id, label: device.name === "" ? device.id : device.name })),
  ];
  if (chosen.id !== "" && !present.some((device) => device.id === chosen.id)) {
    // Sounds play on the default meanwhile; it is used again once it is back.
    options.push({ id: chosen.id, label: `${chosen.name} (not connected)` });
  }
  return options;
}

/** The list as the backend sends it; anything that is not a device is left out. */
export function outputDevicesOf(value: unknown): OutputDevice[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry: unknown) => {
    if (typeof entry !== "object" || entry === null) return [];
    const { id, name } = entry as Record<string, unknown>;
    return typeof id === "string" && id !== "" && typeof name === "string" ? [{ id, name }] : [];
  });
}
