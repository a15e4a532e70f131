#include "audio/playback_engine.h"

#include <chrono>
#include <exception>
#include <span>
#include <string>
#include <utility>

namespace bonko {
namespace {

// A tenth of a second per decoding step; the output holds more than that, so it
// never runs dry between two steps.
constexpr int kDecodeChunkDivisor = 10;
constexpr std::chrono::milliseconds kTopUpInterval{40};

}  // namespace

PlaybackEngine::PlaybackEngine(AudioOutput& output, SoundOpener open, OutputMissing outputMissing)
    : output_(output), open_(std::move(open)), outputMissing_(std::move(outputMissing)) {
  const OutputFormat format = output_.format();
  decoded_.resize(static_cast<std::size_t>(format.sampleRate / kDecodeChunkDivisor + 1) *
                  static_cast<std::size_t>(format.channels));
}

void PlaybackEngine::handle(const PlaybackCommand& command) {
  if (const auto* output = std::get_if<OutputCommand>(&command)) {
    // A new volume is for the sound playing as well: it goes on.
    output_.choose(output->settings);
    return;
  }
  // Whatever becomes of a new file, the old sound stops first.
  stopCurrent();
  const auto* play = std::get_if<PlayCommand>(&command);
  if (!play) return;
  source_ = open_(*play, output_.format());
  if (!source_) return;
  gain_ = play->gain;
  if (std::string missing = output_.begin(play->file.stem().string()); !missing.empty()) {
    source_.reset();
    if (outputMissing_) outputMissing_(missing);
    return;
  }
  hasCurrent_ = true;
  topUp();
  output_.start();
}

void PlaybackEngine::topUp() {
  const auto channels = static_cast<std::size_t>(output_.format().channels);
  while (source_) {
    if (output_.lost()) {
      // Left to itself the output would stay full and keep this thread waking.
      source_.reset();
      decodedBegin_ = decodedEnd_ = 0;
      return;
    }
    if (decodedBegin_ == decodedEnd_) {
      const SoundRead got = source_->read(decoded_);
      if (got.frames == 0 && got.finished) {
        source_.reset();
        output_.finish();
        return;
      }
      decodedBegin_ = 0;
      decodedEnd_ = got.frames * channels;
      applyGain(std::span(decoded_.data(), decodedEnd_));
      // A short read stopped at the decoder's share of work (a stretch of the file
      // that gives no sound, say): the queue gets a look before the next one.
      decoderBehind_ = !got.finished && decodedEnd_ < decoded_.size();
    }
    const std::span pending(decoded_.data() + decodedBegin_, decodedEnd_ - decodedBegin_);
    decodedBegin_ += output_.write(pending) * channels;
    if (decodedBegin_ != decodedEnd_) {  // the output is full for now
      decoderBehind_ = false;
      return;
    }
    if (decoderBehind_) return;
  }
}

void PlaybackEngine::applyGain(std::span<float> samples) const {
  if (gain_ == 1.0F) return;
  for (float& sample : samples) sample *= gain_;
}

void PlaybackEngine::stopCurrent() {
  if (hasCurrent_) output_.stop();
  hasCurrent_ = false;
  source_.reset();
  decodedBegin_ = decodedEnd_ = 0;
  decoderBehind_ = false;
}

void serveNext(Receiver<PlaybackCommand>& queue, PlaybackEngine& engine,
               const PlaybackFailure& failed) {
  std::optional<PlaybackCommand> command;
  if (engine.feeding()) {
    command =
        queue.receiveFor(engine.decoderBehind() ? std::chrono::milliseconds{0} : kTopUpInterval);
  } else {
    command = queue.receive();
  }
  try {
    if (command) engine.handle(*command);
    engine.topUp();
  } catch (const std::exception& error) {
    // Whatever threw, this sound is lost; the next nag must still be heard.
    failed(std::string("Sound stopped: ") + error.what());
    try {
      engine.handle(StopCommand{});
    } catch (const std::exception&) {
    }
  }
}

}  // namespace bonko
