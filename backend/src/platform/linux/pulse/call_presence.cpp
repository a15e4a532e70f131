#include "platform/linux/pulse/call_presence.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "platform/linux/pulse/call_streams.h"
#include "platform/linux/pulse/pulse_handles.h"
#include "platform/linux/pulse/stream_watch.h"

namespace bonko {
namespace {

Q_LOGGING_CATEGORY(lcCalls, "bonko.calls")

// The record streams the server has told of, and the answer they make. Everything
// below `recording_` belongs to the loop thread (or to whoever holds the loop's
// lock); the answer itself is an atomic, so asking never takes the lock.
class CallWatch final : StreamListener<RecordStreams> {
 public:
  // Null when the loop cannot run or the connection is refused at once.
  static std::unique_ptr<CallWatch> start();

  bool recording() const { return recording_.load(std::memory_order_relaxed); }
  bool ready() const { return server_.ready(); }
  bool broken() const { return server_.broken(); }

 private:
  CallWatch() = default;

  struct Stream {
    std::uint32_t source = PA_INVALID_INDEX;
    std::uint32_t client = PA_INVALID_INDEX;
    RecordStreamFacts facts;
  };

  void heardDevice(const pa_source_info& info) override;
  void deviceGone(std::uint32_t index) override;
  void heardStream(const pa_source_output_info& info) override;
  void streamGone(std::uint32_t index) override;
  void heardClient(std::uint32_t client, std::int64_t process) override;
  void lost() noexcept override { recording_.store(false, std::memory_order_relaxed); }
  void decide();

  const std::int64_t ownProcessId_ = getpid();
  std::unordered_map<std::uint32_t, bool> sourceIsMonitor_;
  std::unordered_map<std::uint32_t, Stream> streams_;
  std::atomic<bool> recording_{false};
  // Declared last, closed first: no callback may outlive the members above.
  StreamWatch<RecordStreams> server_{*this, "call-watch"};
};

std::unique_ptr<CallWatch> CallWatch::start() {
  std::unique_ptr<CallWatch> watch(new CallWatch());
  if (!watch->server_.connect()) return nullptr;
  return watch;
}

void CallWatch::heardDevice(const pa_source_info& info) {
  sourceIsMonitor_[info.index] = info.monitor_of_sink != PA_INVALID_INDEX;
  decide();
}

void CallWatch::deviceGone(std::uint32_t index) {
  sourceIsMonitor_.erase(index);
  decide();
}

void CallWatch::heardStream(const pa_source_output_info& info) {
  Stream& stream = streams_[info.index];
  stream.source = info.source;
  stream.client = info.client;
  stream.facts.corked = info.corked != 0;
  stream.facts.levelMeter = info.resample_method && std::strcmp(info.resample_method, "peaks") == 0;
  // The server copies the client's properties onto its streams; a client that
  // did not say is asked.
  if (const auto announced = pulseProcessIdIn(info.proplist)) {
    stream.facts.processId = announced;
  } else if (!stream.facts.processId && info.client != PA_INVALID_INDEX) {
    server_.askClient(info.client);
  }
  decide();
}

void CallWatch::streamGone(std::uint32_t index) {
  streams_.erase(index);
  decide();
}

void CallWatch::heardClient(std::uint32_t client, std::int64_t process) {
  for (auto& [index, stream] : streams_) {
    if (stream.client == client && !stream.facts.processId) stream.facts.processId = process;
  }
  decide();
}

void CallWatch::decide() {
  bool call = false;
  for (const auto& [index, stream] : streams_) {
    RecordStreamFacts facts = stream.facts;
    if (const auto source = sourceIsMonitor_.find(stream.source);
        source != sourceIsMonitor_.end()) {
      facts.fromMonitor = source->second;
    }
    call = call || countsAsCall(facts, ownProcessId_);
  }
  recording_.store(call, std::memory_order_relaxed);
}

class PulseCallPresence final : public PresenceSource {
 public:
  PresenceSignals current(const PresenceSwitches& wanted) override {
    PresenceSignals presence;
    if (!wanted.quietDuringCalls) {
      // Nothing listens for what nobody asked about.
      watch_.drop();
      return presence;
    }
    const KeptWatch<CallWatch>::Renewal renewal = watch_.keep(std::chrono::steady_clock::now());
    // Without the server no call can be heard, and the user would be nagged
    // through one: that must be in the log, once, and its end too.
    if ((renewal.gaveUp || (renewal.tried && !watch_.get())) && !failing_) {
      qCWarning(lcCalls, "the sound server is out of reach: no call is heard");
      failing_ = true;
    }
    CallWatch* watch = watch_.get();
    if (failing_ && watch && watch->ready()) {
      qCInfo(lcCalls, "the sound server is in reach again");
      failing_ = false;
    }
    presence.otherAppRecording = watch && watch->recording();
    return presence;
  }

 private:
  KeptWatch<CallWatch> watch_;
  bool failing_ = false;
};

}  // namespace

std::unique_ptr<PresenceSource> makePulseCallPresenceSource() {
  return std::make_unique<PulseCallPresence>();
}

}  // namespace bonko
