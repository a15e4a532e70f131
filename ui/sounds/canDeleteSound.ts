import { UNDELETABLE_SOUND_IDS } from "./soundCatalogue";

/** The active sound stays until another is chosen, and three built-ins stay for good. */
export function canDeleteSound(id: string, activeSoundId: string): boolean {
  return id !== activeSoundId && !UNDELETABLE_SOUND_IDS.has(id);
}
