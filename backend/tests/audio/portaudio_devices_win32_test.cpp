// The Windows output and microphone on the machine's real default devices. A
// machine may have none (a hosted build runner): the tests then skip, unless
// BONKO_TEST_AUDIO_DEVICES says that devices were set up for them, as
// scripts/test-wine.sh does with a private sound server behind Wine.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/ffmpeg_sound.h"
#include "audio/microphone_capture.h"
#include "audio/portaudio_output_win32.h"
#include "audio/sound_files.h"

namespace bonko {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Generous: what is waited for takes a second of audio, on a machine that may be
// busy with other tests.
constexpr auto kPatience = 20s;

bool devicesPromised() {
  const char* promised = std::getenv("BONKO_TEST_AUDIO_DEVICES");
  return promised && std::string(promised) == "1";
}

#define OPEN_OR_SKIP(opened, what)                                                       \
  if (!(opened)) {                                                                       \
    if (devicesPromised()) FAIL() << "no " << (what) << " although devices were set up"; \
    GTEST_SKIP() << "no " << (what) << " on this machine";                               \
  }

// Feeds a whole sound through the output as the playback engine does, writing
// what fits and waiting for the device to take more. Returns the frames the
// output took before `kPatience` ran out.
std::size_t playThrough(AudioOutput& output, SoundSource& sound) {
  const OutputFormat format = output.format();
  const auto channels = static_cast<std::size_t>(format.channels);
  std::vector<float> decoded(static_cast<std::size_t>(format.sampleRate / 10) * channels);
  std::size_t taken = 0;
  bool started = false;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    const SoundRead read = sound.read(decoded);
    std::size_t written = 0;
    while (written < read.frames && std::chrono::steady_clock::now() < deadline && !output.lost()) {
      written += output.write(std::span<const float>(decoded).subspan(
          written * channels, (read.frames - written) * channels));
      if (!started) {
        output.start();
        started = true;
      }
      if (written < read.frames) std::this_thread::sleep_for(10ms);
    }
    taken += written;
    if (read.finished || output.lost() || written < read.frames) break;
  }
  output.finish();
  return taken;
}

class PortAudioDevicesTest : public test::SoundFilesTest {};

// The whole Windows path of a nag: a file under a name outside the ANSI code
// page, opened with the wide API, decoded at the device's rate and taken by the
// device. A second of sound is three times what the output buffers, so it is only
// all taken if the device plays it. Stopping and playing again, as the next nag
// does, works on the same stream.
TEST_F(PortAudioDevicesTest, ASoundUnderANonAsciiNamePlaysToTheEndTwice) {
  OpenedOutput opened = PortAudioOutput::openDefault({});
  OPEN_OR_SKIP(opened.output, "default output (" + opened.error + ")");
  AudioOutput& output = *opened.output;
  const OutputFormat format = output.format();
  ASSERT_GT(format.sampleRate, 0);
  ASSERT_GE(format.channels, 1);
  const fs::path file =
      writeFile(reinterpret_cast<const char*>(u8"Rôsts ✓ Ünïcødé roast.wav"), test::toneWav(8000));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto sound = openFfmpegSound(file, format);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(output.begin(""), "");
    EXPECT_EQ(playThrough(output, *sound), static_cast<std::size_t>(format.sampleRate));
    EXPECT_FALSE(output.lost());
    output.stop();
  }
}

// The endpoints are told when the output opens; a sound plays on each chosen one
// to its end without a word in the log (also on one whose name PortAudio has cut
// short), and on the default when the chosen one is not there, which the log says
// once.
TEST_F(PortAudioDevicesTest, ASoundPlaysOnAChosenDeviceAndOnTheDefaultWhenItIsMissing) {
  std::vector<OutputDevice> told;
  std::vector<std::string> logged;
  OpenedOutput opened = PortAudioOutput::openDefault(
      [&told](std::vector<OutputDevice> present) { told = std::move(present); },
      [&logged](const std::string& line) { logged.push_back(line); });
  OPEN_OR_SKIP(opened.output, "default output (" + opened.error + ")");
  ASSERT_FALSE(told.empty()) << "an open output listed no device";
  AudioOutput& output = *opened.output;
  const OutputFormat format = output.format();
  const fs::path file = writeFile("tone.wav", test::toneWav(8000));

  std::vector<std::string> chosen;
  for (const OutputDevice& device : told) chosen.push_back(device.id);
  chosen.insert(chosen.end(), 2, "No such device");
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    SCOPED_TRACE(chosen[i]);
    output.choose({50, chosen[i]});
    auto sound = openFfmpegSound(file, format);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(output.begin("tone"), "");
    EXPECT_EQ(playThrough(output, *sound), static_cast<std::size_t>(format.sampleRate));
    EXPECT_FALSE(output.lost());
    output.stop();
    const std::size_t fallbacks = i < told.size() ? 0 : 1;
    EXPECT_EQ(logged.size(), fallbacks) << (logged.empty() ? "" : logged.back());
  }
}

// The microphone delivers buffers with sound from the default recording device,
// and says nothing is wrong while it runs.
TEST(PortAudioMicrophoneTest, TheDefaultRecordingDeviceDeliversSound) {
  std::atomic<std::size_t> samples{0};
  const auto capture =
      openMicrophone([&samples](std::span<const float> buffer) { samples += buffer.size(); });
  OPEN_OR_SKIP(capture, "default recording device");

  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (capture->soundBuffers() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_GE(capture->soundBuffers(), 3U);
  EXPECT_GT(samples.load(), 0U);
  EXPECT_EQ(capture->failure(), std::nullopt);
}

}  // namespace
}  // namespace bonko
