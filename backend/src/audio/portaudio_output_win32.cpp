#include "audio/portaudio_output_win32.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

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

OpenedOutput PortAudioOutput::openDefault(DevicesChanged devicesChanged, OutputLog log) {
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
  output->log_ = std::move(log);
  output->watch_ = std::make_unique<EndpointWatch>(
      [devicesChanged = std::move(devicesChanged)](const std::vector<OutputDevice>& endpoints) {
        if (devicesChanged) devicesChanged(endpoints);
      },
      output->log_);
  output->libraryChanges_ = output->watch_->snapshot().changes;
  if (std::string error = output->openStream(nullptr); !error.empty()) return {nullptr, error};
  return {std::move(output), {}};
}

void PortAudioOutput::say(const std::string& line) {
  if (log_) log_(line);
}

void PortAudioOutput::restartLibrary(std::uint64_t changes) {
  stream_.reset();
  streamDevice_.clear();
  library_.reset();
  library_ = std::make_unique<PortAudioLibrary>();
  libraryChanges_ = changes;
  if (!library_->ok()) say("PortAudio could not be started again: " + library_->error());
}

LibraryDeviceMatch PortAudioOutput::findDevice(const OutputDevice& endpoint,
                                               const std::vector<OutputDevice>& endpoints,
                                               PaDeviceIndex& device) const {
  std::vector<std::string> endpointNames;
  for (const OutputDevice& present : endpoints) endpointNames.push_back(present.name);
  std::vector<std::string> names;
  std::vector<PaDeviceIndex> indexes;
  {
    auto guard = PortAudioLibrary::lock();
    const PaHostApiIndex host = Pa_GetDefaultHostApi();
    const PaHostApiInfo* hostInfo = host < 0 ? nullptr : Pa_GetHostApiInfo(host);
    for (int i = 0; hostInfo && i < hostInfo->deviceCount; ++i) {
      const PaDeviceIndex index = Pa_HostApiDeviceIndexToDeviceIndex(host, i);
      const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
      if (!info || !info->name || info->maxOutputChannels < 1) continue;
      names.emplace_back(info->name);
      indexes.push_back(index);
    }
  }
  const LibraryDeviceMatch match = matchLibraryDevice(endpoint.name, endpointNames, names);
  if (match.kind == LibraryDeviceMatch::Kind::Found) device = indexes[match.index];
  return match;
}

std::string PortAudioOutput::openStream(const PaDeviceIndex* device) {
  stream_.reset();
  streamDevice_.clear();
  if (!library_->ok()) return library_->error();
  PaStreamParameters parameters{};
  {
    auto guard = PortAudioLibrary::lock();
    parameters.device = device ? *device : Pa_GetDefaultOutputDevice();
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
  return {};
}

std::string PortAudioOutput::openOn(const std::string& wanted,
                                    const std::vector<OutputDevice>& endpoints) {
  const auto endpoint = std::ranges::find(endpoints, wanted, &OutputDevice::id);
  if (endpoint == endpoints.end()) return "it is not connected";
  PaDeviceIndex device = paNoDevice;
  LibraryDeviceMatch match = findDevice(*endpoint, endpoints, device);
  if (match.kind == LibraryDeviceMatch::Kind::Missing) {
    // Plugged in since PortAudio listed its devices, while the microphone held the
    // library: a fresh start sees it once nothing else holds it.
    restartLibrary(libraryChanges_);
    if (library_->ok()) match = findDevice(*endpoint, endpoints, device);
  }
  switch (match.kind) {
    case LibraryDeviceMatch::Kind::Missing:
      return "PortAudio does not list it";
    case LibraryDeviceMatch::Kind::Ambiguous:
      return "its name does not tell it apart from another output's";
    case LibraryDeviceMatch::Kind::Found:
      break;
  }
  if (std::string error = openStream(&device); !error.empty()) return error;
  streamDevice_ = wanted;
  return {};
}

std::string PortAudioOutput::begin(const std::string& /*title*/) {
  // The stream is stopped between sounds: it can move to another device now.
  const EndpointWatch::Snapshot now = watch_->snapshot();
  // Devices came or went, or the default moved: PortAudio's list, and the
  // device its default stream went to, are as they were when it started.
  if (now.changes != libraryChanges_) restartLibrary(now.changes);
  const std::string wanted = deviceInUse(settings_, now.endpoints);
  if (stream_ && wanted == streamDevice_ && wanted == settings_.device) return {};

  std::string fallback;
  if (!settings_.device.empty()) {
    fallback = openOn(settings_.device, now.endpoints);
    if (fallback.empty()) {
      if (!lastFallback_.empty()) say("Sounds play on the chosen output again");
      lastFallback_.clear();
      return {};
    }
  }
  if (!fallback.empty() && fallback != lastFallback_) {
    say("Sounds play on the system default instead of the chosen output (" + settings_.device +
        "): " + fallback);
  }
  lastFallback_ = fallback;
  if (stream_ && streamDevice_.empty()) return {};
  std::string error = openStream(nullptr);
  if (!error.empty()) say("The system default output cannot be opened: " + error);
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

OpenedOutput openDefaultOutput(DevicesChanged devicesChanged, OutputLog log) {
  return PortAudioOutput::openDefault(std::move(devicesChanged), std::move(log));
}

}  // namespace bonko
