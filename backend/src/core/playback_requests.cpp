#include "core/playback_requests.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <list>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace bonko {

namespace {

using Clock = std::chrono::steady_clock;

struct Waiting {
  std::uint64_t generation = 0;
  std::string name;
  PlaybackRequests::Answer answer;
  Clock::time_point askedAt;
  bool answered = false;
};

// What is left to say once the lock is let go: an answer may take locks of its own.
struct Reply {
  PlaybackRequests::Answer answer;
  std::optional<std::string> error;
};

void deliver(std::vector<Reply>& replies) {
  for (auto& reply : replies) {
    if (reply.answer) reply.answer(std::move(reply.error));
  }
  replies.clear();
}

}  // namespace

struct PlaybackRequests::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  // Null once closed.
  AudioState* audio = nullptr;
  EntryExists exists;
  PlaybackRequests::SoundFetch fetch;
  PlaybackRequests::SoundGain gain;
  Timing timing;
  // Counts every request: a lookup plays only what is still the newest.
  std::uint64_t generation = 0;
  std::list<Waiting> waiting;
  std::set<std::string> lookingUp;
};

namespace {

void lookUp(const std::shared_ptr<PlaybackRequests::Shared>& shared, const std::string& name,
            const SoundSearchDirs& dirs) {
  std::optional<std::filesystem::path> found;
  std::shared_ptr<const std::string> contents;
  float gain = 1.0F;
  PlaybackRequests::SoundGain gainOf;
  {
    std::lock_guard lock(shared->mutex);
    gainOf = shared->gain;
  }
  try {
    found = findSound(name, dirs, shared->exists);
    if (found && shared->fetch) contents = shared->fetch(*found);
    if (found && gainOf) gain = gainOf(*found, contents);
  } catch (const std::exception&) {
    // Only memory can run out here: the sound then counts as not found, or is
    // left for the playback thread to open, or plays as its file has it.
  }
  std::vector<Reply> replies;
  {
    std::lock_guard lock(shared->mutex);
    shared->lookingUp.erase(name);
    const auto now = Clock::now();
    for (auto it = shared->waiting.begin(); it != shared->waiting.end();) {
      if (it->name != name) {
        ++it;
        continue;
      }
      std::optional<std::string> error;
      if (!found) {
        error = soundNotFoundError(name);
      } else if (shared->audio && it->generation == shared->generation &&
                 now - it->askedAt < shared->timing.longestLookup) {
        error = shared->audio->send(PlayCommand{*found, contents, gain});
      }
      // One that was answered as taken stays so; a newer request replaced it anyway.
      if (!it->answered) replies.push_back({std::move(it->answer), std::move(error)});
      it = shared->waiting.erase(it);
    }
  }
  deliver(replies);
}

}  // namespace

void PlaybackRequests::onItsOwnThread(std::function<void()> lookup) {
  std::thread(std::move(lookup)).detach();
}

PlaybackRequests::PlaybackRequests(AudioState& audio, const SoundSearchDirs& dirs,
                                   EntryExists exists, Timing timing, LookupRunner runLookup,
                                   SoundFetch fetch)
    : dirs_(dirs), runLookup_(std::move(runLookup)), shared_(std::make_shared<Shared>()) {
  shared_->audio = &audio;
  shared_->exists = std::move(exists);
  shared_->fetch = std::move(fetch);
  shared_->timing = timing;
  patienceKeeper_ = std::thread([this] { keepPatience(); });
}

PlaybackRequests::PlaybackRequests(AudioState& audio, const SoundSearchDirs& dirs,
                                   EntryExists exists, LookupRunner runLookup, SoundFetch fetch)
    : PlaybackRequests(audio, dirs, std::move(exists), Timing{}, std::move(runLookup),
                       std::move(fetch)) {}

PlaybackRequests::~PlaybackRequests() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->audio = nullptr;
    shared_->waiting.clear();
  }
  shared_->changed.notify_all();
  patienceKeeper_.join();
}

void PlaybackRequests::play(const std::optional<std::string>& name, Answer answer) {
  std::string wanted = name.value_or(std::string(kDefaultSound));
  std::unique_lock lock(shared_->mutex);
  const bool underWay = shared_->lookingUp.contains(wanted);
  if (!underWay && shared_->lookingUp.size() >= shared_->timing.mostLookups) {
    lock.unlock();
    if (answer) {
      answer("❌ ERROR: Sound file '" + wanted +
             "' not looked up: the file system has not answered for earlier sounds");
    }
    return;
  }
  const std::uint64_t generation = ++shared_->generation;
  shared_->waiting.push_back({generation, wanted, std::move(answer), Clock::now()});
  if (!underWay) shared_->lookingUp.insert(wanted);
  lock.unlock();
  shared_->changed.notify_all();
  if (underWay) return;
  try {
    runLookup_([shared = shared_, wanted, dirs = dirs_] { lookUp(shared, wanted, dirs); });
  } catch (const std::system_error& error) {
    lock.lock();
    shared_->lookingUp.erase(wanted);
    std::vector<Reply> refused;
    for (auto it = shared_->waiting.begin(); it != shared_->waiting.end();) {
      if (it->name != wanted) {
        ++it;
        continue;
      }
      if (!it->answered) {
        refused.push_back({std::move(it->answer),
                           "❌ ERROR: Sound file '" + wanted + "' not looked up: " + error.what()});
      }
      it = shared_->waiting.erase(it);
    }
    lock.unlock();
    deliver(refused);
  }
}

std::optional<std::string> PlaybackRequests::stop() {
  std::optional<std::string> error;
  {
    std::lock_guard lock(shared_->mutex);
    ++shared_->generation;
    // Sent under the lock, so a lookup that ends meanwhile cannot queue its play
    // behind this stop.
    error = shared_->audio ? shared_->audio->send(StopCommand{})
                           : std::optional<std::string>(kClosedChannelError);
  }
  shared_->changed.notify_all();
  return error;
}

void PlaybackRequests::setSoundGain(SoundGain gain) {
  std::lock_guard lock(shared_->mutex);
  shared_->gain = std::move(gain);
}

void PlaybackRequests::keepPatience() {
  std::unique_lock lock(shared_->mutex);
  std::vector<Reply> replies;
  // Until closed.
  while (shared_->audio) {
    const auto now = Clock::now();
    std::optional<Clock::time_point> next;
    const auto soonest = [&next](Clock::time_point at) { next = next ? std::min(*next, at) : at; };
    for (auto it = shared_->waiting.begin(); it != shared_->waiting.end();) {
      const auto late = it->askedAt + shared_->timing.longestLookup;
      const auto impatient = it->askedAt + shared_->timing.patience;
      if (now >= late) {
        // Whatever its lookup finds now would not be played; a lookup that
        // never returns leaves nothing behind.
        if (!it->answered) replies.push_back({std::move(it->answer), std::nullopt});
        it = shared_->waiting.erase(it);
        continue;
      }
      if (!it->answered && now >= impatient) {
        it->answered = true;
        replies.push_back({std::move(it->answer), std::nullopt});
      }
      soonest(it->answered ? late : impatient);
      ++it;
    }
    if (!replies.empty()) {
      lock.unlock();
      deliver(replies);
      lock.lock();
      continue;
    }
    const std::uint64_t seen = shared_->generation;
    const auto changed = [this, seen] { return !shared_->audio || shared_->generation != seen; };
    if (next) {
      shared_->changed.wait_until(lock, *next, changed);
    } else {
      shared_->changed.wait(lock, changed);
    }
  }
}

}  // namespace bonko
