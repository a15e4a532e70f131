#pragma once

#include <portaudio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "audio/endpoint_watch_win32.h"
#include "audio/library_device_match.h"
#include "audio/portaudio_library_win32.h"
#include "audio/sample_ring.h"

namespace bonko {

// The system's default output device through PortAudio, opened once. The stream
// runs only while a sound plays: it is started for each sound and aborted (which
// cuts the sound within a few milliseconds, where muting would leave the device
// buffer's tail) or left to complete, so an idle program never wakes for audio.
//
// The devices offered are the system's output endpoints, known by their endpoint
// ids and followed as they come and go (`EndpointWatch`). PortAudio's default host
// API knows them only by name, often cut short: a sound begins on the PortAudio
// device whose name is the chosen endpoint's (`matchLibraryDevice`) while it is
// connected, and on the default otherwise, with a line in the log. After any
// change to the endpoints PortAudio is started afresh before the next sound, as
// it lists devices once per start. The stream keeps the format it was first
// opened in: the engine decodes for it.
class PortAudioOutput final : public AudioOutput {
 public:
  // The default output device's stream, or PortAudio's reason for not having one.
  static OpenedOutput openDefault(DevicesChanged devicesChanged = {}, OutputLog log = {});

  ~PortAudioOutput() override;
  PortAudioOutput(const PortAudioOutput&) = delete;
  PortAudioOutput& operator=(const PortAudioOutput&) = delete;

  OutputFormat format() const override { return format_; }
  std::string begin(const std::string& title) override;
  std::size_t write(std::span<const float> samples) override;
  void start() override;
  void finish() override;
  void stop() override;
  bool lost() const override { return lost_; }
  // PortAudio has no volume of its own: the callback scales what it hands the
  // device, so a change is heard within one device buffer.
  void choose(const OutputSettings& settings) override {
    settings_ = settings;
    gain_.store(settings.gain(), std::memory_order_relaxed);
  }

 private:
  struct StreamCloser {
    void operator()(PaStream* stream) const;
  };

  PortAudioOutput(std::unique_ptr<PortAudioLibrary> library, OutputFormat format);
  static int onBuffer(const void* input, void* output, unsigned long frames,
                      const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags,
                      void* self);
  // A stream can stop by itself in the middle of a sound when the host library
  // gives up after running dry; it is started again rather than left silent.
  void restartIfStopped();
  // Opens the stream on PortAudio's `device` (null for the default) in
  // `format_`; PortAudio's reason when it cannot.
  std::string openStream(const PaDeviceIndex* device);
  // Opens the stream on the endpoint `wanted`; why not, when it cannot.
  std::string openOn(const std::string& wanted, const std::vector<OutputDevice>& endpoints);
  // PortAudio's device that plays `endpoint`, into `device` when found.
  LibraryDeviceMatch findDevice(const OutputDevice& endpoint,
                                const std::vector<OutputDevice>& endpoints,
                                PaDeviceIndex& device) const;
  // PortAudio lists devices once per initialisation: a fresh one sees the
  // endpoints as they are now (unless the microphone keeps it initialised).
  // `changes` is the watch's count it has caught up with.
  void restartLibrary(std::uint64_t changes);
  void say(const std::string& line);

  std::unique_ptr<PortAudioLibrary> library_;
  OutputFormat format_;
  OutputLog log_;
  OutputSettings settings_;
  std::unique_ptr<EndpointWatch> watch_;
  // The watch's count of changes when PortAudio last started.
  std::uint64_t libraryChanges_ = 0;
  // The endpoint the stream is open on, "" for the default.
  std::string streamDevice_;
  // Why the chosen endpoint was last passed over, so that it is said once.
  std::string lastFallback_;
  SampleRing ring_;
  std::atomic<bool> lastSampleWritten_{false};
  std::atomic<float> gain_{1.0F};
  bool started_ = false;
  bool lost_ = false;
  // Declared last: closed before the ring it reads from and the library go.
  std::unique_ptr<PaStream, StreamCloser> stream_;
};

}  // namespace bonko
