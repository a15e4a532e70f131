#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace bonko {

// One output device as the sound library names it: `id` is what stays the same
// across restarts and replugging (a sink's name, an endpoint's id), `name` what
// the user reads.
struct OutputDevice {
  std::string id;
  std::string name;
  bool operator==(const OutputDevice&) const = default;
};

inline constexpr int kFullVolumePercent = 100;

// The user's volume for every sound Bonko plays and where they play. An empty
// `device` follows the system's default output as it changes.
struct OutputSettings {
  int volumePercent = kFullVolumePercent;
  std::string device;
  bool operator==(const OutputSettings&) const = default;

  // The factor every sample is heard at: the slider's share of full scale, so
  // that half the slider is half the amplitude.
  float gain() const { return static_cast<float>(volumePercent) / kFullVolumePercent; }
};

inline constexpr std::string_view kSystemDefaultOutput = "System default";
// Pushed to the page whenever the devices present change; the payload is the list.
inline constexpr std::string_view kOutputsChangedEvent = "outputs_changed";

// Where the next sound goes: the chosen device while it is present, otherwise the
// system's default (an empty id).
std::string deviceInUse(const OutputSettings& settings, const std::vector<OutputDevice>& present);
// What `--status` says is in use: the chosen device's name while it is present,
// otherwise "System default".
std::string outputInUseName(const OutputSettings& settings,
                            const std::vector<OutputDevice>& present);
// The list as the page reads it: `[{"id": …, "name": …}, …]`.
std::string outputDevicesJson(const std::vector<OutputDevice>& present);

// The output devices present, as the playback thread's sound library last saw
// them; read by the command handlers. Any thread.
class OutputDevices {
 public:
  // False when the list did not change (nothing to tell the page).
  bool replace(std::vector<OutputDevice> present);
  std::vector<OutputDevice> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::vector<OutputDevice> present_;
};

}  // namespace bonko
