/*
 * Serves the playback queue in one of two modes, and each call of `step` picks the mode by whether
 * `engine_` exists. Without an engine it remembers at most one wanted sound and retries the output
 * on a timer; with one it leaves the queue to `serveNext`. `tryToOpen` is the only crossing
 * between them, and it goes one way, since nothing here resets `engine_`.
 */
#include "audio/playback_thread.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <variant>

namespace bonko {
namespace {

constexpr const char* kOutputMissing = "Failed to get output stream: ";

}  // namespace

PlaybackThread::PlaybackThread(OutputOpener openOutput, SoundOpener openSound, PrintLine printError,
                               Timing timing, Clock now)
    : openOutput_(std::move(openOutput)),
      openSound_(std::move(openSound)),
      printError_(std::move(printError)),
      timing_(timing),
      now_(std::move(now)) {
  tryToOpen();
}

PlaybackThread::PlaybackThread(OutputOpener openOutput, SoundOpener openSound, PrintLine printError)
    : PlaybackThread(std::move(openOutput), std::move(openSound), std::move(printError), Timing{},
                     [] { return std::chrono::steady_clock::now(); }) {}

void PlaybackThread::step(Receiver<PlaybackCommand>& queue) {
  if (engine_) {
    serveNext(queue, *engine_, printError_);
    return;
  }
  std::optional<PlaybackCommand> command;
  if (waiting_) {
    const auto wait = std::max(std::chrono::steady_clock::duration::zero(), nextAttempt_ - now_());
    // Rounded up, since a remainder under a millisecond cut to zero would wake the thread before
    // the attempt is due.
    command = queue.receiveFor(std::chrono::ceil<std::chrono::milliseconds>(wait));
  } else {
    // Nothing wanted: no attempt, no timer, until the next command.
    command = queue.receive();
  }
  if (command) {
    handleWithoutOutput(*command);
    return;
  }
  // Checked only on waking for an attempt. With the default timing and instant failures, attempts
  // fall at 0, 0.5, 1, 2, 4 and 8 s, and the wake at 12 s drops the sound without another.
  if (now_() - waitingSince_ >= timing_.longestWait) {
    waiting_.reset();
    return;
  }
  tryToOpen();
  if (!engine_) {
    nextAttempt_ = now_() + retryIn_;
    retryIn_ = std::min(retryIn_ * 2, timing_.longestRetry);
  }
}

void PlaybackThread::handleWithoutOutput(const PlaybackCommand& command) {
  if (const auto* output = std::get_if<OutputCommand>(&command)) {
    // Kept for the output once there is one; a sound waiting for it still waits.
    settings_ = output->settings;
    return;
  }
  const auto* play = std::get_if<PlayCommand>(&command);
  if (!play) {
    // There is nothing to silence; whatever still waited is not wanted now.
    waiting_.reset();
    return;
  }
  // A newer sound replaces the waiting one and starts its deadline and back-off afresh.
  waiting_ = *play;
  waitingSince_ = now_();
  retryIn_ = timing_.firstRetry;
  tryToOpen();
  if (!engine_) nextAttempt_ = now_() + retryIn_;
}

void PlaybackThread::tryToOpen() {
  OpenedOutput opened;
  try {
    opened = openOutput_();
  } catch (const std::exception& error) {
    opened = {nullptr, error.what()};
  }
  if (!opened.output) {
    if (!saidMissing_) printError_(kOutputMissing + opened.error);
    saidMissing_ = true;
    return;
  }
  saidMissing_ = false;
  output_ = std::move(opened.output);
  // Before the waiting sound is handled below, so that it starts with the user's volume and
  // device.
  output_->choose(settings_);
  engine_ = std::make_unique<PlaybackEngine>(
      *output_, openSound_,
      [print = printError_](const std::string& error) { print(kOutputMissing + error); });
  if (!waiting_) return;
  const PlaybackCommand play = std::move(*waiting_);
  // Cleared before playing, so a sound that throws is not kept for another try.
  waiting_.reset();
  try {
    engine_->handle(play);
  } catch (const std::exception& error) {
    printError_(std::string("Sound stopped: ") + error.what());
  }
}

void runPlayback(Receiver<PlaybackCommand> queue, const OutputOpener& openOutput,
                 const SoundOpener& openSound,
                 const std::function<void(const std::string& line)>& printError) {
  PlaybackThread thread(openOutput, openSound, printError);
  for (;;) thread.step(queue);
}

}  // namespace bonko
