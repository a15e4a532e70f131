#include "audio/portaudio_output_win32.h"

#include <algorithm>
#include <span>
#include <string>

namespace bonko {
namespace {

// Enough for a few decoding steps of the playback engine, so it never runs dry.
constexpr double kBufferedSeconds = 0.3;
constexpr int kMaxChannels = 2;
// The device's "low latency" suggestion (under 9 ms through PulseAudio's ALSA
// plugin) underran again and again on a busy machine; 20 ms did not, and still
// starts a sound within a few tens of milliseconds.
constexpr double kMinLatencySeconds = 0.02;

// Bonko's own volume, kept apart from the samples' decoding: the ring holds
// them as the file has them.
void applyGain(std::span<float> samples, float gain) {
  if (gain == 1.0F) return;
  for (float& sample : samples) sample *= gain;
}

}  // namespace

void PortAudioOutput::StreamCloser::operator()(PaStream* stream) const {
  auto guard = PortAudioLibrary::lock();
  Pa_AbortStream(stream);
  Pa_CloseStream(stream);
}

PortAudioOutput::PortAudioOutput(std::unique_ptr<PortAudioLibrary> library, OutputFormat format)
    : library_(std::move(library)),
      format_(format),
      ring_(static_cast<std::size_t>(format.sampleRate * kBufferedSeconds) *
            static_cast<std::size_t>(format.channels)) {}

PortAudioOutput::~PortAudioOutput() = default;

OpenedOutput PortAudioOutput::openDefault() {
  auto library = std::make_unique<PortAudioLibrary>();
  if (!library->ok()) return {nullptr, library->error()};

  PaStreamParameters parameters{};
  OutputFormat format;
  {
    auto guard = PortAudioLibrary::lock();
    parameters.device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info =
        parameters.device == paNoDevice ? nullptr : Pa_GetDeviceInfo(parameters.device);
    if (!info || info->maxOutputChannels < 1) return {nullptr, "no default output device"};
    format = {static_cast<int>(info->defaultSampleRate),
              std::min(info->maxOutputChannels, kMaxChannels)};
    parameters.suggestedLatency = std::max(info->defaultLowOutputLatency, kMinLatencySeconds);
  }
  parameters.channelCount = format.channels;
  parameters.sampleFormat = paFloat32;

  auto output = std::unique_ptr<PortAudioOutput>(new PortAudioOutput(std::move(library), format));
  PaStream* stream = nullptr;
  PaError error = paNoError;
  {
    auto guard = PortAudioLibrary::lock();
    error = Pa_OpenStream(&stream, nullptr, &parameters, format.sampleRate,
                          paFramesPerBufferUnspecified, paNoFlag, &PortAudioOutput::onBuffer,
                          output.get());
  }
  if (error != paNoError) return {nullptr, Pa_GetErrorText(error)};
  output->stream_.reset(stream);
  return {std::move(output), {}};
}

std::size_t PortAudioOutput::write(std::span<const float> samples) {
  restartIfStopped();
  const auto channels = static_cast<std::size_t>(format_.channels);
  const std::size_t frames = std::min(samples.size(), ring_.space()) / channels;
  return ring_.push(samples.first(frames * channels)) / channels;
}

void PortAudioOutput::start() {
  auto guard = PortAudioLibrary::lock();
  lost_ = Pa_StartStream(stream_.get()) != paNoError;
  started_ = true;
}

void PortAudioOutput::restartIfStopped() {
  // Once the last sample is written, a stream that stops has completed.
  if (!started_ || lost_ || lastSampleWritten_.load(std::memory_order_acquire)) return;
  auto guard = PortAudioLibrary::lock();
  if (Pa_IsStreamActive(stream_.get()) == 1) return;
  if (Pa_IsStreamStopped(stream_.get()) == 0) Pa_AbortStream(stream_.get());
  lost_ = Pa_StartStream(stream_.get()) != paNoError;
}

void PortAudioOutput::finish() { lastSampleWritten_.store(true, std::memory_order_release); }

void PortAudioOutput::stop() {
  {
    auto guard = PortAudioLibrary::lock();
    // A stream that completed by itself must still be stopped before it can start again.
    if (Pa_IsStreamStopped(stream_.get()) == 0) Pa_AbortStream(stream_.get());
  }
  // The callback has stopped running: nothing reads the ring now.
  ring_.clear();
  lastSampleWritten_.store(false, std::memory_order_relaxed);
  started_ = false;
  lost_ = false;
}

int PortAudioOutput::onBuffer(const void* /*input*/, void* output, unsigned long frames,
                              const PaStreamCallbackTimeInfo* /*time*/,
                              PaStreamCallbackFlags /*flags*/, void* self) {
  auto& out = *static_cast<PortAudioOutput*>(self);
  // Read before taking samples: once it is set, everything has been written, so a
  // short take means the sound is over rather than a decoder running late.
  const bool last = out.lastSampleWritten_.load(std::memory_order_acquire);
  const std::span samples(static_cast<float*>(output),
                          frames * static_cast<std::size_t>(out.format_.channels));
  const std::size_t taken = out.ring_.pop(samples);
  applyGain(samples.first(taken), out.gain_.load(std::memory_order_relaxed));
  std::fill(samples.begin() + static_cast<std::ptrdiff_t>(taken), samples.end(), 0.0F);
  return last && taken < samples.size() ? paComplete : paContinue;
}

// The device list is not watched here: the default device is all PortAudio plays on.
OpenedOutput openDefaultOutput(DevicesChanged /*devicesChanged*/) {
  return PortAudioOutput::openDefault();
}

}  // namespace bonko
