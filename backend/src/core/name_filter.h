#pragma once

#include <string>

#include "core/command_args.h"

namespace bonko {

// A file dialog's filter as text, "Audio (*.mp3 *.MP3 *.wav *.WAV)": each
// extension in both cases, since dialogs match case-sensitively where the file
// system does and ALARM.WAV is as much a WAV file as alarm.wav.
std::string nameFilter(const FileFilter& filter);

}  // namespace bonko
