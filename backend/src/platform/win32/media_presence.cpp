#include "platform/win32/media_presence.h"

#include <audiopolicy.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <objbase.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "platform/platform_log.h"
#include "platform/win32/com.h"

// Older MinGW headers name the session meter without declaring it; this is
// its documented layout.
#ifndef __IAudioMeterInformation_INTERFACE_DEFINED__
#define __IAudioMeterInformation_INTERFACE_DEFINED__
MIDL_INTERFACE("C02216F6-8C67-4B5B-9D00-D008E73E0064")
IAudioMeterInformation : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetPeakValue(float* peak) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMeteringChannelCount(UINT * channels) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetChannelsPeakValues(UINT32 count, float* peaks) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD * mask) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IAudioMeterInformation, 0xc02216f6, 0x8c67, 0x4b5b, 0x9d, 0x00, 0xd0, 0x08, 0xe7,
                0x3e, 0x00, 0x64)
#endif
#endif

namespace bonko {
namespace {

// Names the calling thread where Windows can (10, version 1607 on), so a
// debugger says which is which; older ones lack the call.
void nameThisThread(const wchar_t* name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const FARPROC found = kernel ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
  if (!found) return;
  // Through a plain function type: the compiler would warn of the cast otherwise.
  const auto set = reinterpret_cast<SetDescription>(reinterpret_cast<void (*)()>(found));
  set(GetCurrentThread(), name);
}

AudioSessionFacts factsOf(const ComPtr<IAudioSessionControl>& control) {
  AudioSessionFacts facts;
  AudioSessionState state = AudioSessionStateInactive;
  facts.active = SUCCEEDED(control->GetState(&state)) && state == AudioSessionStateActive;
  ComPtr<IAudioSessionControl2> identity;
  if (control.query(identity)) {
    DWORD process = 0;
    // A session shared by several processes says so with a success code of its
    // own and names one of them.
    if (SUCCEEDED(identity->GetProcessId(&process))) facts.processId = process;
    facts.systemSounds = identity->IsSystemSoundsSession() == S_OK;
  }
  ComPtr<ISimpleAudioVolume> volume;
  if (control.query(volume)) {
    BOOL mute = FALSE;
    float level = 1.0F;
    facts.muted = (SUCCEEDED(volume->GetMute(&mute)) && mute) ||
                  (SUCCEEDED(volume->GetMasterVolume(&level)) && level <= 0.0F);
  }
  ComPtr<IAudioMeterInformation> meter;
  if (control.query(meter)) {
    float peak = 0.0F;
    if (SUCCEEDED(meter->GetPeakValue(&peak))) facts.peak = peak;
  }
  return facts;
}

void addSessionsOf(IMMDevice& device, std::vector<AudioSessionFacts>& sessions) {
  ComPtr<IAudioSessionManager2> manager;
  if (FAILED(device.Activate(__uuidof(IAudioSessionManager2), CLSCTX_ALL, nullptr,
                             manager.putVoid()))) {
    return;
  }
  ComPtr<IAudioSessionEnumerator> list;
  if (FAILED(manager->GetSessionEnumerator(list.put()))) return;
  int count = 0;
  if (FAILED(list->GetCount(&count))) return;
  for (int i = 0; i < count; ++i) {
    ComPtr<IAudioSessionControl> control;
    if (SUCCEEDED(list->GetSession(i, control.put())) && control) {
      sessions.push_back(factsOf(control));
    }
  }
}

}  // namespace

bool sessionIsHeard(const AudioSessionFacts& session, std::uint32_t ownProcessId) {
  if (!session.active || session.muted || session.systemSounds) return false;
  // Process 0 is the idle process: a session that names it names nobody.
  if (!session.processId || *session.processId == 0 || *session.processId == ownProcessId) {
    return false;
  }
  return session.peak > kSilentSessionPeak;
}

std::vector<AudioSessionFacts> listAudioSessions() {
  std::vector<AudioSessionFacts> sessions;
  ComPtr<IMMDeviceEnumerator> devices;
  if (HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                        __uuidof(IMMDeviceEnumerator), devices.putVoid());
      FAILED(result)) {
    throw std::runtime_error(comFailure("Making the audio device enumerator", result));
  }
  // Every device each time: outputs come and go (a headset plugged in).
  ComPtr<IMMDeviceCollection> outputs;
  if (HRESULT result = devices->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, outputs.put());
      FAILED(result)) {
    throw std::runtime_error(comFailure("Listing the audio outputs", result));
  }
  UINT count = 0;
  if (HRESULT result = outputs->GetCount(&count); FAILED(result)) {
    throw std::runtime_error(comFailure("Counting the audio outputs", result));
  }
  for (UINT i = 0; i < count; ++i) {
    ComPtr<IMMDevice> device;
    if (SUCCEEDED(outputs->Item(i, device.put())) && device) addSessionsOf(*device.get(), sessions);
  }
  return sessions;
}

Win32MediaPresence::Win32MediaPresence(ListSessions list, std::function<Clock::time_point()> now,
                                       std::uint32_t ownProcessId)
    : list_(std::move(list)), now_(std::move(now)), ownProcessId_(ownProcessId) {}

Win32MediaPresence::~Win32MediaPresence() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

PresenceSignals Win32MediaPresence::current(const PresenceSwitches& wanted) {
  PresenceSignals presence;
  {
    const std::lock_guard lock(mutex_);
    wanted_ = wanted.quietWhileMediaPlays;
    // What was heard before the switch went off says nothing once it is on again.
    if (!wanted_) heardAt_.reset();
    presence.mediaPlaying = heardAt_ && now_() - *heardAt_ <= kSessionHeardWithin;
  }
  changed_.notify_all();
  if (wanted.quietWhileMediaPlays && !thread_.joinable()) {
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
  }
  return presence;
}

void Win32MediaPresence::awaitRounds(std::uint64_t count) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return rounds_ >= count; });
}

void Win32MediaPresence::run(std::stop_token stop) {
  nameThisThread(L"media-watch");
  const ComApartment apartment;
  std::unique_lock lock(mutex_);
  // One line when the sessions cannot be listed, one when they can again, not one a second.
  bool failing = false;
  const auto failed = [&failing](const std::string& why) {
    if (!failing) platformLog(LogLevel::Warning, "Media playing cannot be heard: " + why);
    failing = true;
  };
  while (!stop.stop_requested()) {
    if (!changed_.wait(lock, stop, [&] { return wanted_; })) break;
    lock.unlock();
    bool heard = false;
    // Nothing may leave the thread's top: a round that fails hears nothing.
    try {
      for (const AudioSessionFacts& session : list_()) {
        heard = heard || sessionIsHeard(session, ownProcessId_);
      }
      if (failing) platformLog(LogLevel::Info, "Media playing can be heard again");
      failing = false;
    } catch (const std::exception& error) {
      heard = false;
      failed(error.what());
    } catch (...) {
      heard = false;
      failed("an unexpected failure");
    }
    const Clock::time_point at = now_();
    lock.lock();
    if (heard && wanted_) heardAt_ = at;
    ++rounds_;
    changed_.notify_all();
    changed_.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; });
  }
}

}  // namespace bonko
