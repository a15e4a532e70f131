#pragma once

#include <portaudio.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "audio/portaudio_library_win32.h"
#include "audio/sample_ring.h"

namespace bonko {

// The system's default output device through PortAudio, opened once. The stream
// runs only while a sound plays: it is started for each sound and aborted (which
// cuts the sound within a few milliseconds, where muting would leave the device
// buffer's tail) or left to complete, so an idle program never wakes for audio.
//
// The devices offered are PortAudio's outputs of its default host API, known by
// their names (PortAudio gives no other lasting id through every host API). A
// sound begins on the chosen one while it is listed; while it is not, each sound
// asks PortAudio to list the devices afresh first, so one plugged in again is
// found, and plays on the default meanwhile. The stream keeps the format it was
// first opened in: the engine decodes for it.
class PortAudioOutput final : public AudioOutput {
 public:
  // The default output device's stream, or PortAudio's reason for not having one.
  static OpenedOutput openDefault(DevicesChanged devicesChanged = {});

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
  // Opens the stream on the device called `device` ("" for the default) in
  // `format_`; PortAudio's reason when it cannot.
  std::string openStream(const std::string& device);
  // Lists the output devices as PortAudio knows them now, telling a change.
  void listDevices();
  // PortAudio lists devices once per initialisation: a fresh one sees a device
  // that was plugged in since (unless another stream keeps it initialised).
  void restartLibrary();

  std::unique_ptr<PortAudioLibrary> library_;
  OutputFormat format_;
  DevicesChanged devicesChanged_;
  OutputSettings settings_;
  std::vector<OutputDevice> devices_;
  // The device the stream is open on, "" for the default.
  std::string streamDevice_;
  SampleRing ring_;
  std::atomic<bool> lastSampleWritten_{false};
  std::atomic<float> gain_{1.0F};
  bool started_ = false;
  bool lost_ = false;
  // Declared last: closed before the ring it reads from and the library go.
  std::unique_ptr<PaStream, StreamCloser> stream_;
};

}  // namespace bonko
