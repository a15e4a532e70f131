#include "audio/portaudio_capture_win32.h"

#include <portaudio.h>

#include <algorithm>

#include "audio/microphone_watch.h"

namespace bonko {

void PortAudioCapture::StreamCloser::operator()(PaStream* stream) const {
  auto guard = PortAudioLibrary::lock();
  Pa_CloseStream(stream);
}

std::unique_ptr<PortAudioCapture> PortAudioCapture::open(CaptureHandler onBuffer) {
  std::unique_ptr<PortAudioCapture> microphone(new PortAudioCapture(std::move(onBuffer)));
  if (!microphone->library_.ok()) return nullptr;

  auto guard = PortAudioLibrary::lock();
  const PaDeviceIndex device = Pa_GetDefaultInputDevice();
  if (device == paNoDevice) return nullptr;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  if (!info || info->maxInputChannels < 1) return nullptr;

  microphone->channels_ = std::min(info->maxInputChannels, 2);
  PaStreamParameters input{};
  input.device = device;
  input.channelCount = microphone->channels_;
  input.sampleFormat = paFloat32;
  // The microphone runs all day: PortAudio's larger buffers (tens of ms over ALSA)
  // cost a quarter of the wake-ups of its low-latency ones, and measured no slower
  // from clap to sound, since the small ones overrun on a busy machine.
  input.suggestedLatency = info->defaultHighInputLatency;
  input.hostApiSpecificStreamInfo = nullptr;

  PaStream* stream = nullptr;
  if (Pa_OpenStream(&stream, &input, nullptr, info->defaultSampleRate, paFramesPerBufferUnspecified,
                    paNoFlag, &PortAudioCapture::onCapture, microphone.get()) != paNoError) {
    return nullptr;
  }
  microphone->stream_.reset(stream);
  Pa_SetStreamFinishedCallback(stream, &PortAudioCapture::onFinished);
  // A stream that does not start has no capture to watch: the caller tries afresh.
  if (Pa_StartStream(stream) != paNoError) return nullptr;
  return microphone;
}

PortAudioCapture::~PortAudioCapture() {
  // Close first so that no callback runs into a half-destroyed object.
  stream_.reset();
}

std::optional<std::string> PortAudioCapture::failure() const {
  const PaError active = Pa_IsStreamActive(stream_.get());
  if (active < 0) return Pa_GetErrorText(active);
  if (active == 0 || finished_.load(std::memory_order_acquire)) return "Input stream stopped";
  return std::nullopt;
}

int PortAudioCapture::onCapture(const void* input, void* /*output*/, unsigned long frames,
                                const PaStreamCallbackTimeInfo* /*timing*/,
                                PaStreamCallbackFlags /*statusFlags*/, void* self) {
  // Input overflow flags only say that samples were dropped; capture goes on, and
  // a slap in what was dropped cannot be had back, so they are not errors here.
  auto& microphone = *static_cast<PortAudioCapture*>(self);
  if (!input) return paContinue;
  const std::span<const float> samples(static_cast<const float*>(input),
                                       frames * static_cast<unsigned long>(microphone.channels_));
  // One relaxed increment per buffer for the stall watch; the scan stops at the
  // first sample of a real microphone's noise floor.
  if (carriesSound(samples)) microphone.soundBuffers_.fetch_add(1, std::memory_order_relaxed);
  microphone.onBuffer_(samples);
  return paContinue;
}

void PortAudioCapture::onFinished(void* self) {
  static_cast<PortAudioCapture*>(self)->finished_.store(true, std::memory_order_release);
}

std::unique_ptr<MicrophoneCapture> openMicrophone(CaptureHandler onBuffer) {
  return PortAudioCapture::open(std::move(onBuffer));
}

}  // namespace bonko
