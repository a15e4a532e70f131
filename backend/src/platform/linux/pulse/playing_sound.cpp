#include "platform/linux/pulse/playing_sound.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/linux/pulse/media_streams.h"
#include "platform/linux/pulse/pulse_handles.h"
#include "platform/linux/pulse/pulse_loop_lock.h"
#include "platform/linux/pulse/stream_watch.h"

Q_LOGGING_CATEGORY(lcMedia, "bonko.media")

namespace bonko {
namespace {

using Clock = std::chrono::steady_clock;

// Levels a second from each measured stream: the server sends the peak of each
// tenth of a second, which is all the rule needs and wakes nobody more often.
constexpr std::uint32_t kLevelsPerSecond = 10;

// Deep enough for any launcher's chain of helpers; a loop in a damaged /proc
// ends here too.
constexpr int kMostAncestors = 32;

// The process and those it descends from, nearest first, as /proc tells them
// now. The first processes of the system start everything and are no player.
std::vector<std::int64_t> processLineOf(std::int64_t process) {
  std::vector<std::int64_t> line;
  while (process > 1 && static_cast<int>(line.size()) < kMostAncestors) {
    line.push_back(process);
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) break;
    const auto parent = parentProcessIn(text);
    if (!parent) break;
    process = *parent;
  }
  return line;
}

// The playback streams the server has told of, with a level meter on each that
// could count. Everything below `heardAt_` belongs to the loop thread (or to
// whoever holds the loop's lock); the answer itself is an atomic, so asking never
// takes the lock.
class SoundWatch final : StreamListener<PlaybackStreams> {
 public:
  // Null when the loop cannot run or the connection is refused at once.
  static std::unique_ptr<SoundWatch> start();
  ~SoundWatch();
  SoundWatch(const SoundWatch&) = delete;
  SoundWatch& operator=(const SoundWatch&) = delete;

  // Takes the loop's lock: only when the players change.
  void setPlayers(const std::vector<std::int64_t>& players);
  bool audible(Clock::time_point now) const;
  bool ready() const { return server_.ready(); }
  bool broken() const { return server_.broken(); }

 private:
  SoundWatch() = default;

  struct LevelCloser {
    void operator()(pa_stream* level) const {
      pa_stream_set_state_callback(level, nullptr, nullptr);
      pa_stream_set_read_callback(level, nullptr, nullptr);
      pa_stream_disconnect(level);
      pa_stream_unref(level);
    }
  };
  struct Sink {
    std::uint32_t monitor = PA_INVALID_INDEX;
    bool muted = false;
  };
  struct Stream {
    std::uint32_t sink = PA_INVALID_INDEX;
    std::uint32_t client = PA_INVALID_INDEX;
    bool mutedItself = false;
    PlaybackStreamFacts facts;
    std::optional<Clock::time_point> heardAt;
    std::unique_ptr<pa_stream, LevelCloser> level;
    std::uint32_t levelSink = PA_INVALID_INDEX;
  };

  void heardDevice(const pa_sink_info& info) override;
  void deviceGone(std::uint32_t index) override;
  void heardStream(const pa_sink_input_info& info) override;
  void streamGone(std::uint32_t index) override;
  void heardClient(std::uint32_t client, std::int64_t process) override;
  void lost() noexcept override { heardAt_.store(kNever, std::memory_order_relaxed); }
  void heardLevel(pa_stream* level);
  void review(std::uint32_t index, Stream& stream);
  void reviewAll();
  void openLevel(std::uint32_t index, Stream& stream, std::uint32_t monitor);
  void decide();

  static void onLevel(pa_stream* level, std::size_t bytes, void* self);
  static void onLevelState(pa_stream* level, void* self);

  static constexpr Clock::rep kNever = Clock::time_point::min().time_since_epoch().count();

  const std::int64_t ownProcessId_ = getpid();
  std::vector<std::int64_t> players_;
  std::unordered_map<std::uint32_t, Sink> sinks_;
  std::unordered_map<std::uint32_t, Stream> streams_;
  // When a stream that counts was last heard above silence.
  std::atomic<Clock::rep> heardAt_{kNever};
  // Declared last, closed first (the destructor makes that explicit): no
  // callback may outlive the members above.
  StreamWatch<PlaybackStreams> server_{*this, "media-watch"};
};

std::unique_ptr<SoundWatch> SoundWatch::start() {
  std::unique_ptr<SoundWatch> watch(new SoundWatch());
  if (!watch->server_.connect()) return nullptr;
  return watch;
}

SoundWatch::~SoundWatch() {
  // The meters are streams on the connection: closed with it, under its lock.
  server_.close([this] { streams_.clear(); });
}

void SoundWatch::setPlayers(const std::vector<std::int64_t>& players) {
  const LoopLock lock(server_.loop());
  server_.guarded([&] {
    players_ = players;
    if (ready()) reviewAll();
  });
}

bool SoundWatch::audible(Clock::time_point now) const {
  const Clock::rep heard = heardAt_.load(std::memory_order_relaxed);
  if (heard == kNever) return false;
  // Only streams that could count are measured (see review), so what is left
  // to judge is how long ago the loudest recent one was heard.
  return now - Clock::time_point(Clock::duration(heard)) <= kHeardWithin;
}

void SoundWatch::heardDevice(const pa_sink_info& info) {
  sinks_[info.index] = Sink{.monitor = info.monitor_source,
                            .muted = info.mute != 0 || pa_cvolume_is_muted(&info.volume) != 0};
  reviewAll();
}

void SoundWatch::deviceGone(std::uint32_t index) {
  sinks_.erase(index);
  reviewAll();
}

void SoundWatch::heardStream(const pa_sink_input_info& info) {
  Stream& stream = streams_[info.index];
  stream.sink = info.sink;
  stream.client = info.client;
  stream.mutedItself = info.mute != 0 || pa_cvolume_is_muted(&info.volume) != 0;
  stream.facts.corked = info.corked != 0;
  // The server copies the client's properties onto its streams; a client that
  // did not say is asked.
  if (stream.facts.processLine.empty()) {
    if (const auto announced = pulseProcessIdIn(info.proplist)) {
      stream.facts.processLine = processLineOf(*announced);
    } else if (info.client != PA_INVALID_INDEX) {
      server_.askClient(info.client);
    }
  }
  review(info.index, stream);
  decide();
}

void SoundWatch::streamGone(std::uint32_t index) {
  streams_.erase(index);
  decide();
}

void SoundWatch::heardClient(std::uint32_t client, std::int64_t process) {
  for (auto& [index, stream] : streams_) {
    if (stream.client == client && stream.facts.processLine.empty()) {
      stream.facts.processLine = processLineOf(process);
      review(index, stream);
    }
  }
  decide();
}

void SoundWatch::reviewAll() {
  for (auto& [index, stream] : streams_) review(index, stream);
  decide();
}

void SoundWatch::review(std::uint32_t index, Stream& stream) {
  const auto sink = sinks_.find(stream.sink);
  const bool sinkKnown = sink != sinks_.end() && sink->second.monitor != PA_INVALID_INDEX;
  stream.facts.muted = stream.mutedItself || (sinkKnown && sink->second.muted);
  if (!sinkKnown || !mayBeMedia(stream.facts, players_, ownProcessId_)) {
    // What it was heard saying before no longer counts once it is measured again.
    stream.level.reset();
    stream.heardAt.reset();
    stream.levelSink = PA_INVALID_INDEX;
    return;
  }
  if (!stream.level || stream.levelSink != stream.sink) {
    stream.heardAt.reset();
    openLevel(index, stream, sink->second.monitor);
  }
}

void SoundWatch::openLevel(std::uint32_t index, Stream& stream, std::uint32_t monitor) {
  stream.level.reset();
  stream.levelSink = PA_INVALID_INDEX;
  const pa_sample_spec spec{.format = PA_SAMPLE_FLOAT32NE, .rate = kLevelsPerSecond, .channels = 1};
  std::unique_ptr<pa_stream, LevelCloser> level(
      pa_stream_new(server_.context(), "Media level", &spec, nullptr));
  if (!level) return;
  pa_stream_set_read_callback(level.get(), &SoundWatch::onLevel, this);
  pa_stream_set_state_callback(level.get(), &SoundWatch::onLevelState, this);
  if (pa_stream_set_monitor_stream(level.get(), index) < 0) return;
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.fragsize = sizeof(float);
  const std::string source = std::to_string(monitor);
  // Peaks only, moved nowhere, and never the reason a sink stays awake.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_DONT_MOVE |
                                                    PA_STREAM_ADJUST_LATENCY |
                                                    PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
  if (pa_stream_connect_record(level.get(), source.c_str(), &attributes, flags) < 0) return;
  stream.level = std::move(level);
  stream.levelSink = stream.sink;
}

void SoundWatch::onLevel(pa_stream* level, std::size_t /*bytes*/, void* self) {
  auto& watch = *static_cast<SoundWatch*>(self);
  watch.server_.guarded([&] { watch.heardLevel(level); });
}

void SoundWatch::heardLevel(pa_stream* level) {
  float peak = 0.0F;
  for (;;) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(level, &data, &bytes) < 0 || bytes == 0) break;
    // No data with a length is a hole in the stream: nothing was heard there.
    if (data) {
      const auto* samples = static_cast<const float*>(data);
      for (std::size_t i = 0; i < bytes / sizeof(float); ++i) {
        peak = std::max(peak, samples[i] < 0 ? -samples[i] : samples[i]);
      }
    }
    pa_stream_drop(level);
  }
  if (peak <= kSilentPeak) return;
  const auto stream = streams_.find(pa_stream_get_monitor_stream(level));
  if (stream == streams_.end()) return;
  stream->second.heardAt = Clock::now();
  decide();
}

void SoundWatch::onLevelState(pa_stream* level, void* self) {
  const pa_stream_state_t state = pa_stream_get_state(level);
  if (PA_STREAM_IS_GOOD(state)) return;
  auto& watch = *static_cast<SoundWatch*>(self);
  // The server ends a meter when its stream moves to another sink or goes; the
  // stream's next change opens a new one where it is needed. The library holds
  // its own reference while it calls, so the meter may be released here.
  watch.server_.guarded([&] {
    const auto stream = watch.streams_.find(pa_stream_get_monitor_stream(level));
    if (stream == watch.streams_.end() || stream->second.level.get() != level) return;
    stream->second.level.reset();
    stream->second.levelSink = PA_INVALID_INDEX;
    stream->second.heardAt.reset();
    watch.decide();
  });
}

void SoundWatch::decide() {
  std::optional<Clock::time_point> latest;
  for (const auto& [index, stream] : streams_) {
    if (!stream.level || !stream.heardAt) continue;
    if (!latest || *stream.heardAt > *latest) latest = stream.heardAt;
  }
  heardAt_.store(latest ? latest->time_since_epoch().count() : kNever, std::memory_order_relaxed);
}

class PulsePlayingSound final : public PlayingSound {
 public:
  bool audible(const std::vector<std::int64_t>& playingPlayers) override {
    if (playingPlayers.empty()) {
      // Nothing is measured while no player says it plays.
      watch_.drop();
      told_.clear();
      return false;
    }
    const Clock::time_point now = Clock::now();
    const KeptWatch<SoundWatch>::Renewal renewal = watch_.keep(now);
    if (renewal.gaveUp) {
      if (!failing_) qCWarning(lcMedia, "the sound server is out of reach: no media is heard");
      failing_ = true;
    }
    if (renewal.tried) {
      told_.clear();
      if (!watch_.get() && !failing_) {
        qCWarning(lcMedia, "no connection to the sound server: no media is heard");
        failing_ = true;
      }
    }
    SoundWatch* watch = watch_.get();
    if (!watch) return false;
    if (failing_ && watch->ready()) {
      qCInfo(lcMedia, "the sound server is in reach again");
      failing_ = false;
    }
    if (playingPlayers != told_) {
      watch->setPlayers(playingPlayers);
      told_ = playingPlayers;
    }
    return watch->audible(now);
  }

 private:
  KeptWatch<SoundWatch> watch_;
  std::vector<std::int64_t> told_;
  bool failing_ = false;
};

}  // namespace

std::unique_ptr<PlayingSound> makePulsePlayingSound() {
  return std::make_unique<PulsePlayingSound>();
}

}  // namespace bonko
