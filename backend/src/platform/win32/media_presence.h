#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/presence.h"

namespace bonko {

// What Core Audio says about one audio session (one program's sound on one
// output device), as far as telling someone listening from anything else goes.
struct AudioSessionFacts {
  std::optional<std::uint32_t> processId;  // none when the session does not say
  bool systemSounds = false;               // Windows' own sounds
  bool active = false;                     // a stream of it is running
  bool muted = false;                      // muted, or at no volume
  float peak = 0.0F;                       // its meter's peak, 0 to 1
};

// How long a session that went quiet still counts as heard: a talk has pauses,
// and the meter is only read once a second.
inline constexpr std::chrono::seconds kSessionHeardWithin{5};

// A peak at or below this is silence: a player that holds its session open
// while it has nothing to play meters zeros, or dither far below hearing.
inline constexpr float kSilentSessionPeak = 0.001F;

// Whether the session means someone is listening: another program's (never
// this one's, nor Windows' own sounds), running, unmuted, and above silence.
bool sessionIsHeard(const AudioSessionFacts& session, std::uint32_t ownProcessId);

// The sessions of every active output device. Throws, with the reason, when
// the outputs cannot be listed; an output whose sessions cannot be asked is
// passed over. Plain COM: the calling thread must have joined the multithreaded
// apartment.
std::vector<AudioSessionFacts> listAudioSessions();

// Someone watching or listening: another program heard on an output device.
// Core Audio is asked on a thread of its own, once a second and only while media
// is wanted (the thread sleeps otherwise); the main thread reads what it last
// heard and never waits for it.
class Win32MediaPresence final : public PresenceSource {
 public:
  using Clock = std::chrono::steady_clock;
  using ListSessions = std::function<std::vector<AudioSessionFacts>()>;

  explicit Win32MediaPresence(ListSessions list = listAudioSessions,
                              std::function<Clock::time_point()> now = Clock::now,
                              std::uint32_t ownProcessId = GetCurrentProcessId());
  ~Win32MediaPresence() override;
  Win32MediaPresence(const Win32MediaPresence&) = delete;
  Win32MediaPresence& operator=(const Win32MediaPresence&) = delete;

  PresenceSignals current(const PresenceSwitches& wanted) override;

  // Waits until `count` rounds of asking have ended since the start: for tests.
  void awaitRounds(std::uint64_t count);

 private:
  void run(std::stop_token stop);

  ListSessions list_;
  std::function<Clock::time_point()> now_;
  std::uint32_t ownProcessId_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool wanted_ = false;                       // under mutex_
  std::uint64_t rounds_ = 0;                  // under mutex_
  std::optional<Clock::time_point> heardAt_;  // under mutex_
  // Last: started on the first question that wants media, stopped and joined
  // before the members above go.
  std::jthread thread_;
};

}  // namespace bonko
