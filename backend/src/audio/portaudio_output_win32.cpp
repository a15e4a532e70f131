#include "audio/portaudio_output_win32.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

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

OpenedOutput PortAudioOutput::openDefault(DevicesChanged devicesChanged) {
  auto library = std::make_unique<PortAudioLibrary>();
  if (!library->ok()) return {nullptr, library->error()};

  OutputFormat format;
  {
    auto guard = PortAudioLibrary::lock();
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info || info->maxOutputChannels < 1) return {nullptr, "no default output device"};
    format = {static_cast<int>(info->defaultSampleRate),
              std::min(info->maxOutputChannels, kMaxChannels)};
  }
  auto output = std::unique_ptr<PortAudioOutput>(new PortAudioOutput(std::move(library), format));
  output->devicesChanged_ = std::move(devicesChanged);
  output->listDevices();
  if (std::string error = output->openStream({}); !error.empty()) return {nullptr, error};
  return {std::move(output), {}};
}

void PortAudioOutput::listDevices() {
  std::vector<OutputDevice> present;
  {
    auto guard = PortAudioLibrary::lock();
    const PaHostApiIndex host = Pa_GetDefaultHostApi();
    const PaHostApiInfo* hostInfo = host < 0 ? nullptr : Pa_GetHostApiInfo(host);
    for (int i = 0; hostInfo && i < hostInfo->deviceCount; ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(Pa_HostApiDeviceIndexToDeviceIndex(host, i));
      if (!info || !info->name || info->maxOutputChannels < 1) continue;
      const std::string name = info->name;
      // Two devices of one name cannot be told apart later: the first is offered.
      if (std::ranges::find(present, name, &OutputDevice::id) == present.end()) {
        present.push_back({name, name});
      }
    }
  }
  if (present == devices_) return;
  devices_ = std::move(present);
  if (devicesChanged_) devicesChanged_(devices_);
}

void PortAudioOutput::restartLibrary() {
  stream_.reset();
  streamDevice_.clear();
  library_.reset();
  library_ = std::make_unique<PortAudioLibrary>();
  if (library_->ok()) listDevices();
}

std::string PortAudioOutput::openStream(const std::string& device) {
  stream_.reset();
  streamDevice_.clear();
  if (!library_->ok()) return library_->error();
  PaStreamParameters parameters{};
  {
    auto guard = PortAudioLibrary::lock();
    parameters.device = Pa_GetDefaultOutputDevice();
    if (!device.empty()) {
      const PaHostApiIndex host = Pa_GetDefaultHostApi();
      const PaHostApiInfo* hostInfo = host < 0 ? nullptr : Pa_GetHostApiInfo(host);
      for (int i = 0; hostInfo && i < hostInfo->deviceCount; ++i) {
        const PaDeviceIndex index = Pa_HostApiDeviceIndexToDeviceIndex(host, i);
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if (info && info->name && device == info->name && info->maxOutputChannels > 0) {
          parameters.device = index;
          break;
        }
      }
    }
    const PaDeviceInfo* info =
        parameters.device == paNoDevice ? nullptr : Pa_GetDeviceInfo(parameters.device);
    if (!info || info->maxOutputChannels < 1) return "no default output device";
    parameters.suggestedLatency = std::max(info->defaultLowOutputLatency, kMinLatencySeconds);
  }
  parameters.channelCount = format_.channels;
  parameters.sampleFormat = paFloat32;
  PaStream* stream = nullptr;
  PaError error = paNoError;
  {
    auto guard = PortAudioLibrary::lock();
    error = Pa_OpenStream(&stream, nullptr, &parameters, format_.sampleRate,
                          paFramesPerBufferUnspecified, paNoFlag, &PortAudioOutput::onBuffer, this);
  }
  if (error != paNoError) return Pa_GetErrorText(error);
  stream_.reset(stream);
  streamDevice_ = device;
  return {};
}

std::string PortAudioOutput::begin(const std::string& /*title*/) {
  // The stream is stopped between sounds: it can move to another device now.
  if (!settings_.device.empty() && deviceInUse(settings_, devices_).empty()) restartLibrary();
  const std::string wanted = deviceInUse(settings_, devices_);
  if (stream_ && wanted == streamDevice_) return {};
  std::string error = openStream(wanted);
  // A device that cannot take the stream's format leaves the sound on the default.
  if (!error.empty() && !wanted.empty()) error = openStream({});
  return error;
}

std::size_t PortAudioOutput::write(std::span<const float> samples) {
  restartIfStopped();
  const auto channels = static_cast<std::size_t>(format_.channels);
  const std::size_t frames = std::min(samples.size(), ring_.space()) / channels;
  return ring_.push(samples.first(frames * channels)) / channels;
}

void PortAudioOutput::start() {
  if (!stream_) {
    lost_ = true;
    return;
  }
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
  if (stream_) {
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

OpenedOutput openDefaultOutput(DevicesChanged devicesChanged) {
  return PortAudioOutput::openDefault(std::move(devicesChanged));
}

}  // namespace bonko
