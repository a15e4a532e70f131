import { describe, expect, it, vi } from "vitest";
import { SOUND_CATALOGUE, type SoundEntry } from "../sounds/soundCatalogue";
import { DAMAGED_LIBRARY_KEYS, keepDamagedLibrary, parseStoredLibrary, storedLibraryText } from "./storedLibrary";

const CATALOGUE_IDS = SOUND_CATALOGUE.map((entry) => entry.id);
const imported = (id: string, name = `${id}.wav`, file = `/home/ana/${name}`): SoundEntry => ({
  id,
  name,
  file,
  desc: "Imported sound",
});
const text = (value: unknown) => JSON.stringify(value);
const ids = (sounds: readonly SoundEntry[]) => sounds.map((entry) => entry.id);
const without = (...gone: string[]) => CATALOGUE_IDS.filter((id) => !gone.includes(id));

describe("parseStoredLibrary", () => {
  it.each<[string, string | null, string[]]>([
    ["a missing key", null, CATALOGUE_IDS],
    ["an empty text", "", CATALOGUE_IDS],
    ["nothing changed", text({ deleted: [], imported: [] }), CATALOGUE_IDS],
    ["deletions, in any order", text({ deleted: ["yamete", "goat"], imported: [] }), without("goat", "yamete")],
    [
      "imports after the catalogue, in their order",
      text({ deleted: ["fart"], imported: [{ id: "b", name: "b", file: "/b" }, { id: "a", name: "", file: "/a" }] }),
      [...without("fart"), "b", "a"],
    ],
    [
      "names and paths as stored, however they look",
      text({ deleted: [], imported: [{ id: "é🐐", name: "Ã© \u0000 \n", file: "C:\\Users\\Ana\\Ã©.mp3" }] }),
      [...CATALOGUE_IDS, "é🐐"],
    ],
  ])("%s reads in full", (_case, stored, expected) => {
    const library = parseStoredLibrary(stored);
    expect(ids(library.sounds)).toStrictEqual(expected);
    expect(library.damagedText).toBeNull();
  });

  const ok = { id: "ok1", name: "ok.wav", file: "/ok.wav" };
  const importing = (...entries: unknown[]) => text({ deleted: [], imported: [ok, ...entries] });

  it.each<[string, string, string[]]>([
    ["garbage", "garbage", CATALOGUE_IDS],
    ["cut short", text({ deleted: ["goat"], imported: [ok] }).slice(0, -3), CATALOGUE_IDS],
    ["a lone surrogate", "\uD800", CATALOGUE_IDS],
    ["mis-decoded text", "Ã©", CATALOGUE_IDS],
    ["a huge text", "x".repeat(5_000_000), CATALOGUE_IDS],
    ["null", "null", CATALOGUE_IDS],
    ["a number", "42", CATALOGUE_IDS],
    ["a string", '"library"', CATALOGUE_IDS],
    ["a list of entries", text([ok]), CATALOGUE_IDS],
    ["no fields", "{}", CATALOGUE_IDS],
    ["no deletions", text({ imported: [ok] }), [...CATALOGUE_IDS, "ok1"]],
    ["no imports", text({ deleted: ["goat"] }), without("goat")],
    ["imports that are not a list", text({ deleted: ["goat"], imported: { 0: ok } }), without("goat")],
    ["a field it does not know", text({ deleted: [], imported: [ok], order: [] }), [...CATALOGUE_IDS, "ok1"]],
    ["an undeletable entry deleted", text({ deleted: ["default", "uoooo", "weird", "goat"], imported: [] }), without("goat")],
    ["an unknown entry deleted", text({ deleted: ["moo", "goat"], imported: [] }), without("goat")],
    ["a deletion twice", text({ deleted: ["goat", "goat"], imported: [] }), without("goat")],
    ["a deletion that is not a string", text({ deleted: [3, null, "goat"], imported: [] }), without("goat")],
    ["an entry without id", importing({ name: "n", file: "/n" }), [...CATALOGUE_IDS, "ok1"]],
    ["an entry without name", importing({ id: "n", file: "/n" }), [...CATALOGUE_IDS, "ok1"]],
    ["an entry without file", importing({ id: "n", name: "n" }), [...CATALOGUE_IDS, "ok1"]],
    ["an empty id", importing({ id: "", name: "n", file: "/n" }), [...CATALOGUE_IDS, "ok1"]],
    ["an empty file", importing({ id: "n", name: "n", file: "" }), [...CATALOGUE_IDS, "ok1"]],
    ["a numeric id", importing({ id: 7, name: "n", file: "/n" }), [...CATALOGUE_IDS, "ok1"]],
    ["a name that is not a string", importing({ id: "n", name: null, file: "/n" }), [...CATALOGUE_IDS, "ok1"]],
    ["a file that is a list", importing({ id: "n", name: "n", file: ["/n"] }), [...CATALOGUE_IDS, "ok1"]],
    ["an entry that is a string", importing("/n.wav"), [...CATALOGUE_IDS, "ok1"]],
    ["an entry that is null", importing(null), [...CATALOGUE_IDS, "ok1"]],
    ["a catalogue id on an import", importing({ id: "goat", name: "n", file: "/n" }), [...CATALOGUE_IDS, "ok1"]],
    [
      "a deleted catalogue id on an import",
      text({ deleted: ["goat"], imported: [{ id: "goat", name: "n", file: "/n" }] }),
      without("goat"),
    ],
    [
      "a repeated id: the first stays",
      importing({ id: "ok1", name: "second", file: "/second" }, { id: "n", name: "n", file: "/n" }),
      [...CATALOGUE_IDS, "ok1", "n"],
    ],
    ["a lone surrogate in a name", importing({ id: "n", name: "a\uD800", file: "/n" }), [...CATALOGUE_IDS, "ok1"]],
    ["a lone low surrogate in a file", importing({ id: "n", name: "n", file: "/\uDC00" }), [...CATALOGUE_IDS, "ok1"]],
    ["a lone surrogate in an id", importing({ id: "\uDBFF", name: "n", file: "/n" }), [...CATALOGUE_IDS, "ok1"]],
    ["a huge id", importing({ id: "i".repeat(65), name: "n", file: "/n" }), [...CATALOGUE_IDS, "ok1"]],
    ["a huge name", importing({ id: "n", name: "n".repeat(1025), file: "/n" }), [...CATALOGUE_IDS, "ok1"]],
    ["a huge file", importing({ id: "n", name: "n", file: "/".repeat(32768) }), [...CATALOGUE_IDS, "ok1"]],
    [
      "an entry with a field it does not know, kept",
      importing({ id: "n", name: "n", file: "/n", desc: "mine" }),
      [...CATALOGUE_IDS, "ok1", "n"],
    ],
  ])("%s shows what it can and keeps the text", (_case, stored, expected) => {
    const library = parseStoredLibrary(stored);
    expect(ids(library.sounds)).toStrictEqual(expected);
    expect(library.damagedText).toBe(stored);
  });

  it("gives every import the imported description, never a stored one", () => {
    const stored = importing({ id: "n", name: "n", file: "/n", desc: "mine" });
    expect(parseStoredLibrary(stored).sounds.slice(-2)).toStrictEqual([
      imported("ok1", "ok.wav", "/ok.wav"),
      imported("n", "n", "/n"),
    ]);
  });

  it("takes the longest id, name and file it allows", () => {
    const entry = imported("i".repeat(64), "n".repeat(1024), "/".repeat(32767));
    const library = parseStoredLibrary(storedLibraryText([...SOUND_CATALOGUE, entry]));
    expect(library).toStrictEqual({ sounds: [...SOUND_CATALOGUE, entry], damagedText: null });
  });

  it("reads 10 000 imports in full, and keeps them all when a few are bad", () => {
    const many = Array.from({ length: 10_000 }, (_, index) => imported(`i${index}`));
    const stored = storedLibraryText([...SOUND_CATALOGUE, ...many]);
    expect(parseStoredLibrary(stored)).toStrictEqual({ sounds: [...SOUND_CATALOGUE, ...many], damagedText: null });

    const withBad = text({ deleted: [], imported: [...many, { id: "i5", name: "again", file: "/again" }, {}] });
    const library = parseStoredLibrary(withBad);
    expect(library.sounds).toHaveLength(SOUND_CATALOGUE.length + 10_000);
    expect(library.damagedText).toBe(withBad);
  });
});

describe("storedLibraryText", () => {
  it("stores only the changes: deleted built-ins and the imports", () => {
    const sounds = [...SOUND_CATALOGUE.filter((entry) => !["sexy", "whiny"].includes(entry.id)), imported("x7k2q")];
    expect(JSON.parse(storedLibraryText(sounds))).toStrictEqual({
      deleted: ["sexy", "whiny"],
      imported: [{ id: "x7k2q", name: "x7k2q.wav", file: "/home/ana/x7k2q.wav" }],
    });
    expect(storedLibraryText(SOUND_CATALOGUE)).toBe('{"deleted":[],"imported":[]}');
  });

  it.each<[string, SoundEntry[]]>([
    ["the catalogue", [...SOUND_CATALOGUE]],
    ["every deletable entry gone", SOUND_CATALOGUE.filter((entry) => ["default", "uoooo", "weird"].includes(entry.id))],
    ["imports with any text", [...SOUND_CATALOGUE, imported("a", "Ã© 🐐 \"q\" \\", "C:\\x\\Ã©.mp3"), imported("b", "")]],
  ])("%s reads back as it was", (_case, sounds) => {
    expect(parseStoredLibrary(storedLibraryText(sounds))).toStrictEqual({ sounds, damagedText: null });
  });
});

describe("keepDamagedLibrary", () => {
  const mapStorage = (items: Record<string, string> = {}) => {
    const map = new Map(Object.entries(items));
    return {
      map,
      getItem: (key: string) => map.get(key) ?? null,
      setItem: (key: string, value: string) => {
        map.set(key, value);
      },
    };
  };
  const [first, second, third] = DAMAGED_LIBRARY_KEYS;

  it("fills the first free key, and keeps a text already kept only once", () => {
    const storage = mapStorage();
    expect(keepDamagedLibrary(storage, "one")).toBe(true);
    expect(keepDamagedLibrary(storage, "one")).toBe(true);
    expect(keepDamagedLibrary(storage, "two")).toBe(true);
    expect(keepDamagedLibrary(storage, "one")).toBe(true);
    expect(Object.fromEntries(storage.map)).toStrictEqual({ [first]: "one", [second]: "two" });
  });

  it("overwrites no earlier copy: with every key taken it refuses", () => {
    const storage = mapStorage({ [first]: "one", [second]: "two", [third]: "three" });
    expect(keepDamagedLibrary(storage, "three")).toBe(true);
    expect(keepDamagedLibrary(storage, "four")).toBe(false);
    expect(Object.fromEntries(storage.map)).toStrictEqual({ [first]: "one", [second]: "two", [third]: "three" });
  });

  it("refuses when the storage does", () => {
    const full = {
      getItem: () => null,
      setItem: () => {
        throw new DOMException("quota", "QuotaExceededError");
      },
    };
    const errorLog = vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(keepDamagedLibrary(full, "one")).toBe(false);
    expect(errorLog).toHaveBeenCalledOnce();
    errorLog.mockRestore();
  });
});
