// Plays whose lookup hangs in the file system, as on a mount that answers late or
// never: the caller, other sounds, stops and the end of the program go on.
#include "core/playback_requests.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace bonko {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A full path on this system, as an imported sound is named.
std::string full(const std::string& name) {
#ifdef _WIN32
  return "C:/" + name;
#else
  return "/" + name;
#endif
}

// A file system in which some names hang until let go; every other name in
// `present` exists.
struct HangingFiles {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<fs::path> present;
  std::set<fs::path> hanging;
  std::map<fs::path, int> asked;

  void letGo(const fs::path& path) {
    {
      std::lock_guard lock(mutex);
      hanging.erase(path);
    }
    changed.notify_all();
  }
  void waitAsked(const fs::path& path, int times) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return asked[path] >= times; });
  }
  int timesAsked(const fs::path& path) {
    std::lock_guard lock(mutex);
    return asked[path];
  }
};

// Holds the file system alive for as long as a lookup may still ask it.
EntryExists existsIn(const std::shared_ptr<HangingFiles>& files) {
  return [files](const fs::path& path) {
    std::unique_lock lock(files->mutex);
    ++files->asked[path];
    files->changed.notify_all();
    files->changed.wait(lock, [&] { return !files->hanging.contains(path); });
    return files->present.contains(path);
  };
}

using Answer = std::future<std::optional<std::string>>;

struct Requests {
  explicit Requests(PlaybackRequests::Timing timing = {.patience = 10s, .longestLookup = 20s}) {
    files->present = {full("hung.mp3"), "/res/bonkooo.mp3", "/res/fart.mp3"};
    files->hanging = {full("hung.mp3")};
    plays = std::make_unique<PlaybackRequests>(audio, dirs, existsIn(files), timing);
  }
  ~Requests() {
    // Lookups still under way must not outlive the file system they ask.
    plays.reset();
    std::lock_guard lock(files->mutex);
    files->hanging.clear();
    files->changed.notify_all();
  }

  Answer play(const std::string& name) {
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    plays->play(name, [answer](std::optional<std::string> error) { answer->set_value(error); });
    return answer->get_future();
  }
  std::optional<fs::path> nextPlay() {
    auto command = channel.second.tryReceive();
    if (!command) return std::nullopt;
    auto* play = std::get_if<PlayCommand>(&*command);
    return play ? std::optional(play->file) : fs::path("<stop>");
  }

  std::pair<Sender<PlaybackCommand>, Receiver<PlaybackCommand>> channel =
      makeChannel<PlaybackCommand>();
  AudioState audio{channel.first};
  SoundSearchDirs dirs{fs::path("/res"), std::nullopt, std::nullopt};
  std::shared_ptr<HangingFiles> files = std::make_shared<HangingFiles>();
  std::unique_ptr<PlaybackRequests> plays;
};

TEST(PlaybackRequests, AHungLookupHoldsUpNeitherTheCallerNorOtherSoundsNorAStop) {
  Requests r;
  Answer hung = r.play(full("hung.mp3"));
  r.files->waitAsked(full("hung.mp3"), 1);

  EXPECT_EQ(r.play("fart.mp3").get(), std::nullopt);
  EXPECT_EQ(r.nextPlay(), fs::path("/res/fart.mp3"));
  EXPECT_EQ(r.plays->stop(), std::nullopt);
  EXPECT_EQ(r.nextPlay(), fs::path("<stop>"));
  EXPECT_EQ(r.play("goat.mp3").get(), "❌ ERROR: Sound file 'goat.mp3' not found!");
  EXPECT_EQ(hung.wait_for(0s), std::future_status::timeout);

  // Found at last, but a stop and a newer play came since: too late to be heard.
  r.files->letGo(full("hung.mp3"));
  EXPECT_EQ(hung.get(), std::nullopt);
  EXPECT_EQ(r.nextPlay(), std::nullopt);
}

TEST(PlaybackRequests, ALateLookupStillPlaysWhileItIsTheNewestRequest) {
  Requests r;
  Answer hung = r.play(full("hung.mp3"));
  r.files->waitAsked(full("hung.mp3"), 1);
  EXPECT_EQ(r.nextPlay(), std::nullopt);
  r.files->letGo(full("hung.mp3"));
  EXPECT_EQ(hung.get(), std::nullopt);
  EXPECT_EQ(r.nextPlay(), fs::path(full("hung.mp3")));
}

TEST(PlaybackRequests, AnUnansweredLookupIsAnsweredAsTakenAfterThePatience) {
  Requests r({.patience = 50ms, .longestLookup = 20s});
  Answer hung = r.play(full("hung.mp3"));
  // Not after the file system, which never answers here until let go.
  EXPECT_EQ(hung.get(), std::nullopt);
  EXPECT_EQ(r.nextPlay(), std::nullopt);
}

TEST(PlaybackRequests, WhatALookupFindsPastItsMomentIsNotPlayed) {
  Requests r({.patience = 10ms, .longestLookup = 30ms});
  Answer hung = r.play(full("hung.mp3"));
  EXPECT_EQ(hung.get(), std::nullopt);
  // Past the longest lookup now (the answer came after the patience); what it
  // finds is dropped, and a sound asked for afterwards plays as ever.
  std::this_thread::sleep_for(40ms);
  r.files->letGo(full("hung.mp3"));
  EXPECT_EQ(r.play("fart.mp3").get(), std::nullopt);
  // The late lookup may end before or after the new one; either way only the
  // new sound is queued.
  EXPECT_EQ(r.nextPlay(), fs::path("/res/fart.mp3"));
  EXPECT_FALSE(r.channel.second.receiveFor(100ms).has_value());
}

TEST(PlaybackRequests, HungLookupsDoNotPileUp) {
  Requests r({.patience = 10s, .longestLookup = 20s, .mostLookups = 2});
  r.files->hanging.insert(full("hung2.mp3"));
  r.files->hanging.insert(full("hung3.mp3"));
  Answer first = r.play(full("hung.mp3"));
  Answer again = r.play(full("hung.mp3"));
  Answer second = r.play(full("hung2.mp3"));
  r.files->waitAsked(full("hung.mp3"), 1);
  r.files->waitAsked(full("hung2.mp3"), 1);
  // The same name asked again waits on the lookup under way.
  EXPECT_EQ(r.files->timesAsked(full("hung.mp3")), 1);
  // A third name finds every lookup taken and is refused at once.
  EXPECT_EQ(r.play(full("hung3.mp3")).get(),
            "❌ ERROR: Sound file '" + full("hung3.mp3") +
                "' not looked up: the file system has not answered for earlier sounds");
  EXPECT_EQ(r.files->timesAsked(full("hung3.mp3")), 0);

  r.files->letGo(full("hung.mp3"));
  EXPECT_EQ(first.get(), std::nullopt);
  EXPECT_EQ(again.get(), std::nullopt);
  // With a lookup free again, a new name is looked up.
  EXPECT_EQ(r.play("fart.mp3").get(), std::nullopt);
  EXPECT_EQ(r.nextPlay(), fs::path("/res/fart.mp3"));
  EXPECT_EQ(second.wait_for(0s), std::future_status::timeout);
}

TEST(PlaybackRequests, TheEndDoesNotWaitForAHungLookup) {
  Requests r;
  Answer hung = r.play(full("hung.mp3"));
  r.files->waitAsked(full("hung.mp3"), 1);
  // Returns at once; the lookup, let go by the fixture afterwards, finds the
  // requests closed and queues nothing.
  r.plays.reset();
  r.files->letGo(full("hung.mp3"));
  EXPECT_FALSE(r.channel.second.receiveFor(100ms).has_value());
}

// The file is read where it was looked up, and the play carries what was read.
TEST(PlaybackRequests, APlayCarriesWhatTheLookupRead) {
  auto [sender, receiver] = makeChannel<PlaybackCommand>();
  AudioState audio(sender);
  const SoundSearchDirs dirs{fs::path("/res"), std::nullopt, std::nullopt};
  std::vector<fs::path> fetched;
  PlaybackRequests plays(
      audio, dirs,
      [](const fs::path& path) { return path.parent_path() == "/res" && path != "/res/big.wav"; },
      [](const std::function<void()>& lookup) { lookup(); },
      [&fetched](const fs::path& path) -> std::shared_ptr<const std::string> {
        fetched.push_back(path);
        if (path == "/res/huge.wav") return nullptr;  // left for the playback thread
        return std::make_shared<const std::string>("bytes of " + path.generic_string());
      });
  for (const char* name : {"fart.mp3", "huge.wav", "big.wav"}) plays.play(name, {});
  EXPECT_EQ(fetched, (std::vector<fs::path>{"/res/fart.mp3", "/res/huge.wav"}));
  auto first = receiver.tryReceive();
  ASSERT_TRUE(first);
  const auto& fart = std::get<PlayCommand>(*first);
  EXPECT_EQ(fart.file, fs::path("/res/fart.mp3"));
  ASSERT_TRUE(fart.contents);
  EXPECT_EQ(*fart.contents, "bytes of /res/fart.mp3");
  auto second = receiver.tryReceive();
  ASSERT_TRUE(second);
  EXPECT_EQ(std::get<PlayCommand>(*second).file, fs::path("/res/huge.wav"));
  EXPECT_EQ(std::get<PlayCommand>(*second).contents, nullptr);
  EXPECT_FALSE(receiver.tryReceive());  // big.wav is nowhere
}

// The gain is worked out on the lookup's thread, from the file found and what was
// read of it; a gain that cannot be worked out leaves the sound as it is.
TEST(PlaybackRequests, APlayCarriesTheGainOfTheSoundFound) {
  auto [sender, receiver] = makeChannel<PlaybackCommand>();
  AudioState audio(sender);
  const SoundSearchDirs dirs{fs::path("/res"), std::nullopt, std::nullopt};
  PlaybackRequests plays(
      audio, dirs, [](const fs::path&) { return true; },
      [](const std::function<void()>& lookup) { lookup(); },
      [](const fs::path& path) { return std::make_shared<const std::string>(path.string()); });
  const auto gainOfNext = [&receiver]() {
    auto command = receiver.tryReceive();
    return command ? std::get<PlayCommand>(*command).gain : -1.0F;
  };
  plays.play("fart.mp3", {});
  EXPECT_EQ(gainOfNext(), 1.0F);  // before any gain is set
  plays.setSoundGain(
      [](const fs::path& file, const std::shared_ptr<const std::string>& contents) -> float {
        if (file == "/res/odd.mp3") throw std::bad_alloc();
        return contents && *contents == file.string() ? 0.25F : 9.0F;
      });
  plays.play("fart.mp3", {});
  EXPECT_EQ(gainOfNext(), 0.25F);
  plays.play("odd.mp3", {});
  EXPECT_EQ(gainOfNext(), 1.0F);
}

TEST(PlaybackRequests, ALookupThatCannotStartIsRefusedAndTheNextTries) {
  auto [sender, receiver] = makeChannel<PlaybackCommand>();
  AudioState audio(sender);
  const SoundSearchDirs dirs{fs::path("/res"), std::nullopt, std::nullopt};
  bool threadsLeft = false;
  PlaybackRequests plays(
      audio, dirs, [](const fs::path&) { return true; },
      [&threadsLeft](const std::function<void()>& lookup) {
        if (!threadsLeft)
          throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        lookup();
      });
  std::optional<std::string> refused;
  plays.play("fart.mp3", [&refused](std::optional<std::string> error) { refused = error; });
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->starts_with("❌ ERROR: Sound file 'fart.mp3' not looked up: ")) << *refused;
  EXPECT_FALSE(receiver.tryReceive());

  threadsLeft = true;
  std::optional<std::string> taken = "unanswered";
  plays.play("fart.mp3", [&taken](std::optional<std::string> error) { taken = error; });
  EXPECT_EQ(taken, std::nullopt);
  auto queued = receiver.tryReceive();
  ASSERT_TRUE(queued);
  EXPECT_EQ(std::get<PlayCommand>(*queued).file, fs::path("/res/fart.mp3"));
}

}  // namespace
}  // namespace bonko
