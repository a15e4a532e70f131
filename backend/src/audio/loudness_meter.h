#pragma once

#include <filesystem>
#include <optional>

#include "core/loudness.h"
#include "core/loudness_book.h"
#include "core/playback_command.h"

namespace bonko {

// The sound's integrated loudness and true peak as libebur128 measures them, over
// what the decoder gives a stereo output at 48 kHz: what is heard, after the
// decoder's own bounds on damaged or endless files.
LoudnessMeasured measureLoudness(const PlayCommand& sound, const LoudnessBook::MeasureLimit& limit);

// The file's size and modification time; nullopt when it cannot be read.
std::optional<FileStamp> fileStampOf(const std::filesystem::path& file);

}  // namespace bonko
