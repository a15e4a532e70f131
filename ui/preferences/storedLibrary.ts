// The Sound Library is stored as the user's changes to the catalogue, not as
// a copy of it: the built-in entries the user deleted and the imported ones,
// in order. A later catalogue's new entries and new wording then still show.
//
//   {"deleted":["goat"],"imported":[{"id":"x7k2q","name":"clip.wav","file":"/home/ana/clip.wav"}]}

import {
  IMPORTED_SOUND_DESC,
  SOUND_CATALOGUE,
  type SoundEntry,
  UNDELETABLE_SOUND_IDS,
} from "../sounds/soundCatalogue";

/**
 * Where a library text that could not be read in full is kept, first free
 * slot first. A slot is never overwritten: a text already kept is not kept
 * twice, and when all three hold other texts the library is not written in
 * this run (the stored text stays as it is), so three hand-edits gone wrong
 * cost at most three copies of the library and never an import.
 */
export const DAMAGED_LIBRARY_KEYS = [
  "bonko_library_damaged",
  "bonko_library_damaged_2",
  "bonko_library_damaged_3",
] as const;

// An id is what `randomSoundId` makes (7 characters); a file the longest path
// Windows allows; a name what is left of a path after its folders.
const MAX_ID_LENGTH = 64;
const MAX_NAME_LENGTH = 1024;
const MAX_FILE_LENGTH = 32767;

const CATALOGUE_IDS: ReadonlySet<string> = new Set(SOUND_CATALOGUE.map((entry) => entry.id));

export interface StoredLibrary {
  /** The catalogue in its order less the deleted entries, then the imports. */
  sounds: readonly SoundEntry[];
  /** The stored text when part of it could not be read, to be kept aside; else null. */
  damagedText: string | null;
}

// A lone surrogate cannot be encoded as UTF-8, so neither the backend's JSON
// reader nor a file name could take it: such an entry could never play.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

const isText = (value: unknown, minLength: number, maxLength: number): value is string =>
  typeof value === "string" && value.length >= minLength && value.length <= maxLength && !LONE_SURROGATE.test(value);

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const hasOnlyKeys = (record: Record<string, unknown>, keys: readonly string[]) =>
  Object.keys(record).every((key) => keys.includes(key));

const IMPORT_KEYS = ["id", "name", "file"] as const;
const LIBRARY_KEYS = ["deleted", "imported"] as const;

function importedEntry(value: unknown): SoundEntry | null {
  if (!isRecord(value)) return null;
  const { id, name, file } = value;
  if (!isText(id, 1, MAX_ID_LENGTH) || CATALOGUE_IDS.has(id)) return null;
  if (!isText(name, 0, MAX_NAME_LENGTH) || !isText(file, 1, MAX_FILE_LENGTH)) return null;
  return { id, name, file, desc: IMPORTED_SOUND_DESC };
}

const readable = (sounds: readonly SoundEntry[]): StoredLibrary => ({ sounds, damagedText: null });

/**
 * The library as stored, read as far as it can be. Whatever the page would
 * not have written (another shape, an entry that is incomplete, too long or
 * repeats an earlier id, a deletion of an entry that cannot be deleted, an
 * unknown field) is left out and marks the text as damaged; the catalogue
 * always remains. A missing or empty text is a fresh library.
 */
export function parseStoredLibrary(text: string | null): StoredLibrary {
  if (text === null || text === "") return readable(SOUND_CATALOGUE);
  const damaged = (sounds: readonly SoundEntry[]): StoredLibrary => ({ sounds, damagedText: text });

  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return damaged(SOUND_CATALOGUE);
  }
  if (!isRecord(value)) return damaged(SOUND_CATALOGUE);

  let isComplete = hasOnlyKeys(value, LIBRARY_KEYS);
  const listed = (field: unknown): unknown[] => {
    if (Array.isArray(field)) return field;
    isComplete = false;
    return [];
  };

  const deleted = new Set<string>();
  for (const id of listed(value.deleted)) {
    if (typeof id === "string" && CATALOGUE_IDS.has(id) && !UNDELETABLE_SOUND_IDS.has(id) && !deleted.has(id)) {
      deleted.add(id);
    } else {
      isComplete = false;
    }
  }

  const sounds = SOUND_CATALOGUE.filter((entry) => !deleted.has(entry.id));
  const ids = new Set(CATALOGUE_IDS);
  for (const item of listed(value.imported)) {
    const entry = importedEntry(item);
    // The first of two entries with one id wins: it is the one the page showed.
    if (entry === null || ids.has(entry.id)) {
      isComplete = false;
      continue;
    }
    // An entry with a field the page does not know is shown, and the text kept
    // aside, since writing the entry back would lose that field.
    if (isRecord(item) && !hasOnlyKeys(item, IMPORT_KEYS)) isComplete = false;
    ids.add(entry.id);
    sounds.push(entry);
  }
  return isComplete ? readable(sounds) : damaged(sounds);
}

/**
 * What `parseStoredLibrary` reads back as `sounds`. The page only appends
 * imports and removes entries, so the catalogue's order and then the imports'
 * is the library's own order.
 */
export function storedLibraryText(sounds: readonly SoundEntry[]): string {
  const present = new Set(sounds.map((entry) => entry.id));
  const deleted = SOUND_CATALOGUE.filter((entry) => !present.has(entry.id) && !UNDELETABLE_SOUND_IDS.has(entry.id)).map(
    (entry) => entry.id,
  );
  const imported = sounds
    .filter((entry) => !CATALOGUE_IDS.has(entry.id))
    .map(({ id, name, file }) => ({ id, name, file }));
  return JSON.stringify({ deleted, imported });
}

/**
 * Keeps a damaged library text under the first free key of
 * `DAMAGED_LIBRARY_KEYS`, unless one holds it already. True when it is kept,
 * so that the library may be written over; false when every key holds another
 * text or the storage refused.
 */
export function keepDamagedLibrary(storage: Pick<Storage, "getItem" | "setItem">, text: string): boolean {
  try {
    for (const key of DAMAGED_LIBRARY_KEYS) {
      const kept = storage.getItem(key);
      if (kept === text) return true;
      if (kept === null) {
        storage.setItem(key, text);
        return true;
      }
    }
  } catch (err) {
    console.error("Failed to keep the damaged sound library aside:", err);
  }
  return false;
}
