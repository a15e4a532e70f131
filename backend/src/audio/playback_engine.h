#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "audio/sound_source.h"
#include "core/channel.h"
#include "core/playback_command.h"

namespace bonko {

// The audio playback thread's decisions: one sound at a time, each command cuts
// off whatever was started before it, nothing loops. Samples are decoded only as
// fast as the output takes them, so a long file starts as soon as a short one.
class PlaybackEngine {
 public:
  // Told why a sound found no output (`AudioOutput::begin`); the next sound tries again.
  using OutputMissing = std::function<void(const std::string& error)>;

  PlaybackEngine(AudioOutput& output, SoundOpener open, OutputMissing outputMissing = {});

  // Stop: silences the current sound. Play: the same, then starts the file from
  // its beginning, or leaves the output silent when the file cannot be played.
  // Output: passes the user's volume and device on, and the sound plays on.
  void handle(const PlaybackCommand& command);

  // Hands decoded samples to the output until it is full or the sound has been
  // handed over whole. A sound whose output went away is given up.
  void topUp();

  // True while the current sound still has samples to hand over.
  bool feeding() const { return source_ != nullptr; }
  // True when the last top-up stopped at the decoder's share of work rather than
  // at a full output: the next one is due at once, not when the output has room.
  bool decoderBehind() const { return source_ != nullptr && decoderBehind_; }

 private:
  void stopCurrent();
  // The sound's own gain, on samples just decoded.
  void applyGain(std::span<float> samples) const;

  AudioOutput& output_;
  SoundOpener open_;
  OutputMissing outputMissing_;
  // A finished sound stays current (and silent) until the next command.
  bool hasCurrent_ = false;
  std::unique_ptr<SoundSource> source_;
  std::vector<float> decoded_;
  std::size_t decodedBegin_ = 0;
  std::size_t decodedEnd_ = 0;
  bool decoderBehind_ = false;
  float gain_ = 1.0F;
};

// Told why a sound was given up on an unexpected failure (a decoder or output library
// that threw); the thread carries on with the next command.
using PlaybackFailure = std::function<void(const std::string& line)>;

// Waits for the next command (without a time limit while nothing needs feeding),
// carries it out and tops up the output.
void serveNext(Receiver<PlaybackCommand>& queue, PlaybackEngine& engine,
               const PlaybackFailure& failed);

}  // namespace bonko
