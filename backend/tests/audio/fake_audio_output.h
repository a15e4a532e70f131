#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "audio/sound_source.h"

namespace bonko {

// Records what the playback engine tells the output. Each write is taken up to
// `room` frames, like a device buffer that fills; `drain()` plays it out.
class FakeAudioOutput final : public AudioOutput {
 public:
  struct Event {
    std::string what;  // "start", "finish", "stop", "write" or "choose"
    std::vector<float> samples;
    bool operator==(const Event&) const = default;
  };

  explicit FakeAudioOutput(std::size_t roomFrames = 50) : room_(roomFrames) {}

  OutputFormat format() const override { return {1000, 1}; }
  // Fails with `missing` while that is set, like a sound server that is down.
  std::string begin(const std::string& title) override {
    titles.push_back(title);
    return missing;
  }
  std::size_t write(std::span<const float> samples) override {
    const std::size_t taken = std::min(samples.size(), room_ - queued_);
    if (taken == 0) return 0;
    queued_ += taken;
    events.push_back({"write", {samples.begin(), samples.begin() + taken}});
    return taken;
  }
  void start() override { events.push_back({"start", {}}); }
  void finish() override { events.push_back({"finish", {}}); }
  void stop() override {
    queued_ = 0;
    events.push_back({"stop", {}});
  }
  bool lost() const override { return gone; }
  void choose(const OutputSettings& chosen) override {
    settings = chosen;
    events.push_back({"choose", {}});
  }
  void drain() { queued_ = 0; }

  // Every command word in order, writes included.
  std::vector<std::string> script() const {
    std::vector<std::string> words;
    for (const auto& event : events) words.push_back(event.what);
    return words;
  }
  // Every sample written, in order.
  std::vector<float> written() const {
    std::vector<float> all;
    for (const auto& event : events)
      all.insert(all.end(), event.samples.begin(), event.samples.end());
    return all;
  }

  std::vector<Event> events;
  // Each sound's title, as `begin` was told it.
  std::vector<std::string> titles;
  OutputSettings settings;
  std::string missing;
  bool gone = false;

 private:
  std::size_t room_;
  std::size_t queued_ = 0;
};

// Sound "files" by name: `tag` * 1000 + frame index, for `frames` frames, after
// `stalls` reads that give nothing yet (a decoder working through a stretch of the
// file without sound). Any other name cannot be played.
class FakeSounds {
 public:
  void add(const std::string& name, int tag, std::size_t frames, int stalls = 0) {
    sounds_[name] = {tag, frames, stalls};
  }

  SoundOpener opener() const {
    return [this](const PlayCommand& play, OutputFormat) -> std::unique_ptr<SoundSource> {
      auto found = sounds_.find(play.file.string());
      if (found == sounds_.end()) return nullptr;
      return std::make_unique<Source>(found->second);
    };
  }

  static float sample(int tag, std::size_t frame) { return static_cast<float>(tag * 1000 + frame); }

 private:
  struct Spec {
    int tag;
    std::size_t frames;
    int stalls;
  };
  class Source final : public SoundSource {
   public:
    explicit Source(Spec spec) : spec_(spec) {}
    SoundRead read(std::span<float> samples) override {
      if (spec_.stalls > 0) {
        --spec_.stalls;
        return {0, false};
      }
      std::size_t count = 0;
      while (count < samples.size() && next_ < spec_.frames) {
        samples[count++] = sample(spec_.tag, next_++);
      }
      return {count, next_ == spec_.frames};
    }

   private:
    Spec spec_;
    std::size_t next_ = 0;
  };

  std::map<std::string, Spec> sounds_;
};

}  // namespace bonko
