/*
 * Turns device reports into detector playback and keeps a watcher running until stop is requested.
 * The keeping loop makes a watcher, blocks while it runs, drops it, waits and tries again, with
 * waits that grow while the trouble lasts.
 */
#include "devices/usb_sentinel.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "core/detector_playback.h"
#include "platform/platform.h"

namespace bonko {
namespace {

using std::chrono::milliseconds;

std::string secondsText(milliseconds wait) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " s";
}

// The predicate never holds, so a spurious wake-up goes back to waiting: only the full time or a
// stop request ends it. Nothing else shares the mutex.
void waitOrStop(milliseconds wait, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any woken;
  std::unique_lock lock(mutex);
  woken.wait_for(lock, stop, wait, [] { return false; });
}

}  // namespace

std::string runUsbSentinel(const AppHandle& app, DeviceWatcher& watcher, MonotonicClock clock,
                           std::stop_token stop) {
  // One throttle per watcher thread, and only that thread runs the callback.
  DeviceThrottle throttle(std::move(clock));
  return watcher.run(
      [&app, &throttle] {
        // The throttle remembers the trigger before playback is requested.
        if (throttle.admit(app.features().usbEnabled())) playForDetector(app, AlertCause::Device);
      },
      stop);
}

void keepUsbSentinel(const AppHandle& app, const SentinelLinks& links, MonotonicClock clock,
                     std::stop_token stop) {
  milliseconds retry = kSentinelFirstRetry;
  // Said once per outage, not at every attempt of a machine that has no device
  // events at all (a container).
  bool saidUnavailable = false;
  while (!stop.stop_requested()) {
    std::unique_ptr<DeviceWatcher> watcher = links.makeWatcher();
    if (!watcher) {
      if (!saidUnavailable) {
        links.say("Device watch unavailable: trying again in the background");
        saidUnavailable = true;
      }
    } else {
      if (saidUnavailable) links.say("Device watch running again");
      saidUnavailable = false;
      const auto started = clock();
      const std::string reason = runUsbSentinel(app, *watcher, clock, stop);
      // The ended watcher is destroyed before the wait, so it never overlaps the next one.
      watcher.reset();
      if (stop.stop_requested()) return;
      // Checked before the line is written, so that the line names the wait that follows: after a
      // 60 s run it says 1 s, after a 5 s run the wait already reached stays.
      if (clock() - started >= kSentinelLongestRetry) retry = kSentinelFirstRetry;
      links.say("Device watch stopped (" + (reason.empty() ? std::string("it ended") : reason) +
                "): starting it again in " + secondsText(retry));
    }
    links.wait(retry, stop);
    // Gives 1, 2, 4, 8, 16 and 32 s, then 60 s, as 64 is cut to the longest.
    retry = std::min(retry * 2, kSentinelLongestRetry);
  }
}

void runUsbSentinelThread(AppHandle app, std::function<void(const std::string& line)> say) {
  keepUsbSentinel(app, SentinelLinks{makeDeviceWatcher, waitOrStop, std::move(say)}, steadyClock());
}

}  // namespace bonko
