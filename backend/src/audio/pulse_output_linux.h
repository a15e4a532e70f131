#pragma once

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <memory>
#include <string>

#include "audio/audio_output.h"

namespace bonko {

// The sound server's default sink through PulseAudio's own client API (served by
// PulseAudio and by PipeWire's PulseAudio server alike). One connection to the
// server lives as long as the program; each sound gets a stream of its own on
// whichever sink is the default when it starts, and the stream goes when the
// sound ends or is stopped, so an idle program has none. When the server goes
// away (restarted after a suspend, say) the next sound connects again.
//
// Samples are written straight into the server's buffer, which holds several
// tenths of a second: a playback thread that a busy machine keeps from running
// for a while leaves a sound late, never cut short.
class PulseOutput final : public AudioOutput {
 public:
  // Connected to the sound server, or the reason there is none.
  static OpenedOutput connect();

  ~PulseOutput() override;
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  OutputFormat format() const override { return format_; }
  std::string begin() override;
  std::size_t write(std::span<const float> samples) override;
  void start() override;
  void finish() override;
  void stop() override;
  bool lost() const override;

 private:
  struct LoopFree {
    void operator()(pa_threaded_mainloop* loop) const;
  };
  struct ContextFree {
    void operator()(pa_context* context) const;
  };
  struct StreamFree {
    void operator()(pa_stream* stream) const;
  };

  PulseOutput() = default;
  // With the loop locked: a ready connection, or why there is none.
  std::string connectLocked();
  // With the loop locked: waits for the loop thread's signal until `done` holds or
  // the server has taken too long to answer.
  template <typename Done>
  bool waitLocked(Done done);

  OutputFormat format_;
  // Declared first so that it goes last: the context and stream belong to it.
  std::unique_ptr<pa_threaded_mainloop, LoopFree> loop_;
  std::unique_ptr<pa_context, ContextFree> context_;
  std::unique_ptr<pa_stream, StreamFree> stream_;
};

}  // namespace bonko
