#pragma once

namespace bonko {

// The audio libraries report on standard error by default: ALSA about every
// device PortAudio probes and every buffer underrun, FFmpeg about every file it
// cannot make sense of. The program's standard error carries only its own lines
// (a file that cannot be decoded plays nothing, silently), so both are silenced.
// Call before any audio thread starts.
void silenceAudioLibraryMessages();

}  // namespace bonko
