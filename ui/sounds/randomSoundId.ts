const DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";
export const SOUND_ID_LENGTH = 7;

/**
 * A fresh id for an imported sound: lowercase base-36 characters. Ids key
 * the library's rows and deletion, so one already `taken` is drawn again.
 */
export function randomSoundId(
  taken: (id: string) => boolean = () => false,
  random: () => number = Math.random,
): string {
  for (;;) {
    let id = "";
    for (let i = 0; i < SOUND_ID_LENGTH; i += 1) id += DIGITS.charAt(Math.floor(random() * DIGITS.length));
    if (!taken(id)) return id;
  }
}
