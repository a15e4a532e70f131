import { useEffect } from "react";
import type { PageBackend } from "../backend/client";
import type { SoundOutputSettings } from "../settings/settingsGroups";

/**
 * The backend keeps the volume and the output in memory only: sent at start and
 * on every change, each step of a dragged slider on its own, so that a sound
 * playing follows the slider.
 */
export function useSoundOutputPush(
  invoke: PageBackend["invoke"],
  sound: Pick<SoundOutputSettings, "volume" | "output">,
): void {
  const { volume } = sound;
  const outputId = sound.output.id;
  useEffect(() => {
    invoke("set_sound_output", { volume, output: outputId }).catch((err: unknown) => {
      console.error(err);
    });
  }, [invoke, volume, outputId]);
}
