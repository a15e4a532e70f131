#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "audio/sound_source.h"

namespace bonko {

// Opens any audio file FFmpeg can decode (MP3, WAV, FLAC, Ogg, M4A/AAC...),
// recognised by its content alone, resampled to `format`. Null for anything that
// is not a regular file with a decodable audio stream at a rate between 1 kHz and
// 768 kHz. Decoding happens as the sound is read, not here, each read doing a
// bounded amount of work; a file that goes on for 256 KiB without giving sound ends
// there, so junk after the audio costs little.
std::unique_ptr<SoundSource> openFfmpegSound(const std::filesystem::path& file,
                                             OutputFormat format);

// The same for a play: from the contents it carries, or else from its file.
std::unique_ptr<SoundSource> openPlayedSound(const PlayCommand& play, OutputFormat format);

// A sound's file read whole, to be played from memory (`PlayCommand::contents`):
// null when it is not a regular file, cannot be read, or is larger than a few
// minutes of any usual format (such a file is then read as it plays). Runs where
// the sound is looked up, since a slow file system holds up whoever reads it.
std::shared_ptr<const std::string> readSoundFile(const std::filesystem::path& file);

}  // namespace bonko
