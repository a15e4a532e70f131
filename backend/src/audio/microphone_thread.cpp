#include "audio/microphone_thread.h"

namespace bonko {

// Slap detection has no input stream yet; like a machine without a microphone,
// the thread ends and the rest of the program runs on.
void runMicrophoneThread(AppHandle /*app*/) {}

}  // namespace bonko
