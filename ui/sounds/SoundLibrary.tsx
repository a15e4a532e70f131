import { type Dispatch, type SetStateAction, useLayoutEffect, useRef, useState } from "react";
import type { PageBackend } from "../backend/client";
import { canDeleteSound } from "./canDeleteSound";
import { ImportSoundButton } from "./ImportSoundButton";
import { importedSoundName } from "./importedSoundName";
import { randomSoundId } from "./randomSoundId";
import { IMPORTED_SOUND_DESC, type SoundEntry } from "./soundCatalogue";
import { SoundRow } from "./SoundRow";

/** The library's entries and the chosen one, as the shell holds them. */
export interface SoundLibraryState {
  activeSoundId: string;
  setActiveSoundId: (id: string) => void;
  sounds: readonly SoundEntry[];
  setSounds: Dispatch<SetStateAction<readonly SoundEntry[]>>;
}

export interface SoundLibraryProps extends SoundLibraryState {
  backend: Pick<PageBackend, "invoke" | "openAudioFile">;
}

/**
 * A library edited by hand can hold thousands of entries. Rows past this many
 * (ten windows' worth) wait behind a button that says how many there are, so
 * opening the settings stays quick and every entry stays reachable.
 */
export const FIRST_SHOWN_ROWS = 50;

/**
 * The Roast Library: preview, choose, delete and import sounds. Its values of
 * its own: the row whose preview was last started here, which is not cleared
 * when the sound ends by itself, only by pressing the row again, another row's
 * preview, or leaving the view; and whether a long library is shown in full.
 */
export function SoundLibrary({ backend, activeSoundId, setActiveSoundId, sounds, setSounds }: SoundLibraryProps) {
  const { invoke, openAudioFile } = backend;
  const [previewingSoundId, setPreviewingSoundId] = useState<string | null>(null);
  const [isShowingAll, setIsShowingAll] = useState(false);
  const shownSounds = isShowingAll ? sounds : sounds.slice(0, FIRST_SHOWN_ROWS);
  const listRef = useRef<HTMLUListElement>(null);

  // Selecting, deleting or showing every row removes the very button that was
  // pressed; the focus goes to a row's play button instead of falling back to
  // the page.
  const focusAfterChange = useRef<string | null>(null);
  useLayoutEffect(() => {
    const id = focusAfterChange.current;
    if (id === null) return;
    focusAfterChange.current = null;
    const rows = listRef.current?.querySelectorAll<HTMLElement>(".sound-row") ?? [];
    const row = Array.from(rows).find((element) => element.dataset.soundId === id);
    row?.querySelector<HTMLElement>(".sound-row__preview")?.focus();
  });

  const togglePreview = async (sound: SoundEntry) => {
    try {
      if (previewingSoundId === sound.id) {
        await invoke("stop_sound");
        setPreviewingSoundId(null);
      } else {
        await invoke("play_sound", { name: sound.file });
        setPreviewingSoundId(sound.id);
      }
    } catch (err) {
      console.error("Failed to play sound:", err);
    }
  };

  const importSound = async () => {
    let path: string | null;
    try {
      path = await openAudioFile();
    } catch (err) {
      console.error("Upload failed:", err);
      return;
    }
    if (path === null) return;
    const entry: SoundEntry = {
      id: randomSoundId((id) => sounds.some((sound) => sound.id === id)),
      name: importedSoundName(path),
      file: path,
      desc: IMPORTED_SOUND_DESC,
    };
    // Appended to the library as it is now, not as it was when the dialog opened.
    setSounds((current) => [...current, entry]);
  };

  return (
    <div className="sound-library">
      <ul className="sound-library__list" aria-label="Roast Library" ref={listRef}>
        {shownSounds.map((sound, index) => (
          <SoundRow
            key={sound.id}
            sound={sound}
            isActive={sound.id === activeSoundId}
            isPreviewing={sound.id === previewingSoundId}
            canDelete={canDeleteSound(sound.id, activeSoundId)}
            onPreview={() => {
              void togglePreview(sound);
            }}
            onSelect={() => {
              focusAfterChange.current = sound.id;
              setActiveSoundId(sound.id);
            }}
            onDelete={() => {
              focusAfterChange.current = (sounds[index + 1] ?? sounds[index - 1])?.id ?? null;
              setSounds((current) => current.filter((entry) => entry.id !== sound.id));
            }}
          />
        ))}
      </ul>
      {shownSounds.length < sounds.length && (
        <button
          type="button"
          className="sound-library__show-all"
          onClick={() => {
            // The button goes; the focus moves on to the first row it brought.
            focusAfterChange.current = sounds[shownSounds.length]?.id ?? null;
            setIsShowingAll(true);
          }}
        >
          Show all {sounds.length} sounds
        </button>
      )}
      <ImportSoundButton
        onImport={() => {
          void importSound();
        }}
      />
    </div>
  );
}
