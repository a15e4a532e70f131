#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/audio_state.h"
#include "core/feature_state.h"
#include "core/loudness_book.h"
#include "core/playback_requests.h"
#include "core/sound_lookup.h"
#include "core/sound_output.h"
#include "core/visual_alert.h"

namespace bonko {

// The two managed states, created before the event loop and alive until the
// process ends, plus the way back to the page.
struct ManagedStates {
  explicit ManagedStates(
      Sender<PlaybackCommand> playbackQueue, EntryExists exists = entryExists,
      PlaybackRequests::LookupRunner runLookup = PlaybackRequests::onItsOwnThread,
      PlaybackRequests::SoundFetch fetch = {})
      : audio(std::move(playbackQueue)),
        plays(audio, soundDirs, std::move(exists), std::move(runLookup), std::move(fetch)) {}

  AudioState audio;
  FeatureState features;
  // Where sound names are looked up; fixed before any background thread starts.
  SoundSearchDirs soundDirs;
  // The way to the queue for plays and stops: the lookups run off the caller's thread.
  PlaybackRequests plays;
  // The output devices present, as the playback thread's sound library lists them.
  OutputDevices outputs;
  // Set by the window shell before any background thread starts; callable from
  // any thread.
  std::function<void(const std::string& event, const std::string& payloadJson)> emitToPage;
  // Each sound's loudness and the gain it plays at; set, with the plays' gain,
  // before the page can ask for a sound. None: every sound plays as it is.
  std::shared_ptr<LoudnessBook> loudness;
  // Likewise: a detector's sound was asked for, for the visual alert.
  std::function<void(AlertCause cause)> detectorSounded;
};

// Cheap, copyable, thread-safe handle through which background threads reach the
// managed states and the page.
class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<ManagedStates> states) : states_(std::move(states)) {}

  AudioState& audio() const { return states_->audio; }
  FeatureState& features() const { return states_->features; }
  const SoundSearchDirs& soundDirs() const { return states_->soundDirs; }
  PlaybackRequests& plays() const { return states_->plays; }
  OutputDevices& outputs() const { return states_->outputs; }
  LoudnessBook* loudness() const { return states_->loudness.get(); }
  void emitToPage(const std::string& event, const std::string& payloadJson = "null") const {
    if (states_->emitToPage) states_->emitToPage(event, payloadJson);
  }

  void detectorSounded(AlertCause cause) const {
    if (states_->detectorSounded) states_->detectorSounded(cause);
  }

 private:
  std::shared_ptr<ManagedStates> states_;
};

}  // namespace bonko
