#pragma once

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_output.h"

namespace bonko {

// The sound server's default sink through PulseAudio's own client API (served by
// PulseAudio and by PipeWire's PulseAudio server alike). One connection to the
// server lives as long as the program; each sound gets a stream of its own on
// whichever sink is the default when it starts, and the stream goes when the
// sound ends or is stopped, so an idle program has none. When the server goes
// away (restarted after a suspend, say) the next sound connects again.
//
// The sinks present are listed when the connection is made and again on each of
// the server's sink events, and told to whoever asked; a chosen sink is used
// while it is in that list. The user's volume is the stream's own volume on the
// server, so it holds at once even for what is already buffered there, and the
// system's volume is never touched.
//
// Samples are written straight into the server's buffer, which holds several
// tenths of a second: a playback thread that a busy machine keeps from running
// for a while leaves a sound late, never cut short.
class PulseOutput final : public AudioOutput {
 public:
  // Connected to the sound server, or the reason there is none.
  static OpenedOutput connect(DevicesChanged devicesChanged = {});

  ~PulseOutput() override;
  PulseOutput(const PulseOutput&) = delete;
  PulseOutput& operator=(const PulseOutput&) = delete;

  OutputFormat format() const override { return format_; }
  std::string begin(const std::string& title) override;
  std::size_t write(std::span<const float> samples) override;
  void start() override;
  void finish() override;
  void stop() override;
  bool lost() const override;
  void choose(const OutputSettings& settings) override;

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
  // With the loop locked: asks the server for its sinks; `listed_` counts the answers.
  void listSinksLocked();
  void publishLocked(std::vector<OutputDevice> present);
  // With the loop locked: the user's volume on the current stream.
  void applyVolumeLocked();
  static void onContextState(pa_context* context, void* self);

  DevicesChanged devicesChanged_;
  OutputSettings settings_;
  // The sinks as the server last listed them, and the list being answered.
  std::vector<OutputDevice> sinks_;
  std::vector<OutputDevice> listing_;
  int listed_ = 0;

  OutputFormat format_;
  // Declared first so that it goes last: the context and stream belong to it.
  std::unique_ptr<pa_threaded_mainloop, LoopFree> loop_;
  std::unique_ptr<pa_context, ContextFree> context_;
  std::unique_ptr<pa_stream, StreamFree> stream_;
};

}  // namespace bonko
