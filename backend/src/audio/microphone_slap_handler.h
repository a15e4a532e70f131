#pragma once

#include <span>

#include "core/app_handle.h"

namespace bonko {

// What happens to every captured buffer, on the audio library's capture thread:
// with slap detection on and the buffer's peak above the sensitivity, `slap` goes
// to the page and then the detector playback runs. Every such buffer is a slap of
// its own (no cool-down). A buffer that is no slap costs two atomic reads and one
// pass over the samples: no allocation, no lock.
void handleCapturedBuffer(const AppHandle& app, std::span<const float> samples) noexcept;

}  // namespace bonko
