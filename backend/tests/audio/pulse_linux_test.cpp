// The sound server's clients against a private PulseAudio of the test's own: the
// output, the microphone capture and the call and media watches, each with the client
// library's loop thread running its callbacks while this thread asks and
// writes, as the playback, microphone and main threads do. Under
// ThreadSanitizer (scripts/test-sanitizers.sh) any race with those callbacks
// fails the test. The server is taken away under each of them, too.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "audio/pulse_capture_linux.h"
#include "audio/pulse_output_linux.h"
#include "log_lines.h"
#include "platform/linux/pulse/call_presence.h"
#include "platform/linux/pulse/playing_sound.h"
#include "scratch_folder.h"

extern char** environ;

namespace bonko {
namespace {

using namespace std::chrono_literals;

// Polls `done` until it holds or `limit` has passed (a hang made readable, not a
// speed check).
bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A process of the test's own, ended by its pid.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0) pid_ = -1;
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// A PulseAudio with a null sink and a sine source as the defaults, on a socket
// in a folder of the test's own, with no hardware and none of the user's state.
class PrivateSoundServer : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "runtime");
    chmod((dir_ / "runtime").c_str(), 0700);
    std::ofstream(dir_ / "server.pa")
        << "load-module module-native-protocol-unix socket=" << (dir_ / "native").string()
        << " auth-anonymous=1\n"
        << "load-module module-null-sink sink_name=out\n"
        << "load-module module-sine-source source_name=tone\n"
        << "set-default-sink out\n"
        << "set-default-source tone\n";
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + (dir_ / "native").string()).c_str(), 1);
    startServer();
    if (!server_->running()) GTEST_SKIP() << "no pulseaudio to run";
    ASSERT_TRUE(answers()) << "the private sound server never answered";
  }
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(dir_);
  }

  void startServer() {
    server_ = std::make_unique<Child>(std::vector<std::string>{
        "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
        "--log-target=stderr", "--log-level=0", "-F", (dir_ / "server.pa").string()});
  }
  void stopServer() { server_.reset(); }
  // Whether a client is taken, within the time `eventually` gives.
  static bool answers() {
    return eventually([] { return openDefaultOutput({}).output != nullptr; });
  }

  std::unique_ptr<Child> server_;

 private:
  std::filesystem::path dir_ = scratchFolder("bonko-pulse-test-");
};

std::vector<float> tone(const OutputFormat& format, double seconds) {
  const auto frames = static_cast<std::size_t>(format.sampleRate * seconds);
  std::vector<float> samples(frames * static_cast<std::size_t>(format.channels));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = 0.2F * static_cast<float>(std::sin(static_cast<double>(i) * 0.05));
  }
  return samples;
}

// Writes `samples` whole, waiting for room as the playback thread does.
bool writeAll(AudioOutput& output, const std::vector<float>& samples) {
  const auto channels = static_cast<std::size_t>(output.format().channels);
  std::size_t done = 0;
  return eventually([&] {
    if (output.lost()) return true;
    done += output.write(std::span(samples).subspan(done)) * channels;
    return done == samples.size();
  });
}

TEST_F(PrivateSoundServer, TheOutputPlaysStopsAndFollowsARestartedServer) {
  OpenedOutput opened = openDefaultOutput({});
  ASSERT_NE(opened.output, nullptr) << opened.error;
  AudioOutput& output = *opened.output;
  // Shorter than the stream's buffer: written at once, with no wait for room.
  const std::vector<float> sound = tone(output.format(), 0.1);

  ASSERT_EQ(output.begin(""), "");
  output.start();
  ASSERT_TRUE(writeAll(output, sound));
  EXPECT_FALSE(output.lost());
  output.finish();
  // A second sound cuts in before the first has played out.
  ASSERT_EQ(output.begin(""), "");
  ASSERT_TRUE(writeAll(output, sound));
  output.stop();

  ASSERT_EQ(output.begin(""), "");
  stopServer();
  EXPECT_TRUE(eventually([&] { return output.lost(); })) << "the output did not notice";
  EXPECT_NE(output.begin(""), "") << "a sound began with no server";

  startServer();
  EXPECT_TRUE(eventually([&] { return output.begin("").empty(); }));
  EXPECT_TRUE(writeAll(output, sound));
  EXPECT_FALSE(output.lost());
  output.finish();
}

TEST_F(PrivateSoundServer, CaptureDeliversOnTheLibrarysThreadAndReportsALostServer) {
  std::atomic<std::size_t> samplesSeen{0};
  std::unique_ptr<PulseCapture> capture = PulseCapture::open(
      [&samplesSeen](std::span<const float> samples) { samplesSeen += samples.size(); });
  ASSERT_NE(capture, nullptr);
  EXPECT_TRUE(eventually([&] { return capture->soundBuffers() >= 3; }));
  EXPECT_GT(samplesSeen.load(), 0U);
  EXPECT_EQ(capture->failure(), std::nullopt);

  stopServer();
  EXPECT_TRUE(eventually([&] { return capture->failure().has_value(); }))
      << "the lost server was not reported";
  capture.reset();

  startServer();
  EXPECT_TRUE(eventually([&] {
    capture = PulseCapture::open([](std::span<const float>) {});
    return capture != nullptr;
  }));
}

TEST_F(PrivateSoundServer, TheCallWatchSeesAnotherProgramRecordAndStop) {
  std::unique_ptr<PresenceSource> calls = makePulseCallPresenceSource();
  const PresenceSwitches wanted{.quietDuringCalls = true, .quietDuringPresentations = true};
  const auto recording = [&] { return calls->current(wanted).otherAppRecording; };
  EXPECT_FALSE(recording());
  // This process's own capture is slap detection, not a call.
  const std::unique_ptr<PulseCapture> own = PulseCapture::open([](std::span<const float>) {});
  ASSERT_NE(own, nullptr);

  {
    Child recorder({"parecord", "--raw", "/dev/null"});
    if (!recorder.running()) GTEST_SKIP() << "no parecord to run";
    EXPECT_TRUE(eventually(recording)) << "another program's recording was not seen";
  }
  EXPECT_TRUE(eventually([&] { return !recording(); })) << "the recording's end was not seen";

  stopServer();
  EXPECT_TRUE(eventually([&] { return !recording(); }));
  // Switched off, the watch lets go of the server altogether.
  EXPECT_FALSE(calls->current({.quietDuringCalls = false, .quietDuringPresentations = true})
                   .otherAppRecording);
}

// A watch whose server went away is made anew on the next server, however soon
// it comes back: the path where a fault would keep the program quiet or silent
// for good. The log says when calls cannot be heard, and when they can again.
TEST_F(PrivateSoundServer, TheCallWatchFollowsARestartedServer) {
  LogLines log("bonko.calls", LogLines::Levels::All);
  std::unique_ptr<PresenceSource> calls = makePulseCallPresenceSource();
  const PresenceSwitches wanted{.quietDuringCalls = true, .quietDuringPresentations = true};
  const auto recording = [&] { return calls->current(wanted).otherAppRecording; };
  {
    Child recorder({"parecord", "--raw", "/dev/null"});
    if (!recorder.running()) GTEST_SKIP() << "no parecord to run";
    ASSERT_TRUE(eventually(recording)) << "another program's recording was not seen";
    EXPECT_TRUE(log.lines.empty());
    stopServer();
    EXPECT_TRUE(eventually([&] { return !recording(); })) << "the lost server still records";
    EXPECT_TRUE(eventually([&] {
      recording();
      return log.has("out of reach");
    })) << "the lost server went unsaid";
  }
  startServer();
  ASSERT_TRUE(answers()) << "the restarted server never answered";
  Child recorder({"parecord", "--raw", "/dev/null"});
  EXPECT_TRUE(eventually(recording)) << "the recording on the restarted server was not seen";
  EXPECT_TRUE(log.has("in reach again"));
  EXPECT_EQ(log.lines.size(), 2u) << "said more than once";
}

TEST_F(PrivateSoundServer, TheMediaWatchHearsAPlayerAndFollowsARestartedServer) {
  std::unique_ptr<PlayingSound> sound = makePulsePlayingSound();
  // Noise, far above silence, for as long as the test needs.
  const std::vector<std::string> noise{"pacat", "--raw", "/dev/urandom"};
  {
    Child player(noise);
    if (!player.running()) GTEST_SKIP() << "no pacat to run";
    const std::vector<std::int64_t> playing{player.pid()};
    EXPECT_TRUE(eventually([&] { return sound->audible(playing); })) << "the player was not heard";
    // Heard for the player that plays it, not for any other that says it plays.
    const Child other({"sleep", "60"});
    EXPECT_FALSE(sound->audible({other.pid()}));
    EXPECT_TRUE(eventually([&] { return sound->audible(playing); }))
        << "the player was not heard again";
    stopServer();
    EXPECT_TRUE(eventually([&] { return !sound->audible(playing); }))
        << "the lost server is still heard";
  }
  startServer();
  ASSERT_TRUE(answers()) << "the restarted server never answered";
  Child player(noise);
  const std::vector<std::int64_t> playing{player.pid()};
  EXPECT_TRUE(eventually([&] { return sound->audible(playing); }))
      << "the player on the restarted server was not heard";
  EXPECT_FALSE(sound->audible({})) << "nothing is heard while no player says it plays";
}

// What `pactl` prints; empty when it cannot be run.
std::string pactl(const std::string& arguments) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pactl " + arguments).c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string text;
  char chunk[4096];
  while (std::size_t got = fread(chunk, 1, sizeof chunk, pipe.get())) text.append(chunk, got);
  return text;
}

nlohmann::json pactlJson(const std::string& what) {
  return nlohmann::json::parse(pactl("-f json " + what), nullptr, false);
}

// The devices as the output last told them, from the library's thread.
class ToldDevices {
 public:
  DevicesChanged listener() {
    return [this](std::vector<OutputDevice> present) {
      std::lock_guard lock(mutex_);
      present_ = std::move(present);
    };
  }
  bool has(const std::string& id) {
    std::lock_guard lock(mutex_);
    return std::ranges::find(present_, id, &OutputDevice::id) != present_.end();
  }

 private:
  std::mutex mutex_;
  std::vector<OutputDevice> present_;
};

TEST_F(PrivateSoundServer, TheStreamCarriesTheVolumeTheNamesAndTheChosenSink) {
  ToldDevices told;
  OpenedOutput opened = openDefaultOutput(told.listener());
  ASSERT_NE(opened.output, nullptr) << opened.error;
  AudioOutput& output = *opened.output;
  EXPECT_TRUE(told.has("out"));
  const std::string module = pactl(
      "load-module module-null-sink sink_name=second sink_properties=device.description=Second");
  ASSERT_FALSE(module.empty()) << "the second sink was not loaded";
  ASSERT_TRUE(eventually([&] { return told.has("second"); })) << "an added sink was not told";

  output.choose({50, "second"});
  ASSERT_EQ(output.begin("roast"), "");
  ASSERT_TRUE(writeAll(output, tone(output.format(), 0.1)));
  const auto streamOn = [](const nlohmann::json& sinks, const nlohmann::json& input) {
    for (const auto& sink : sinks) {
      if (sink.value("index", -1) == input.value("sink", -2)) return sink.value("name", "");
    }
    return std::string();
  };
  nlohmann::json inputs = pactlJson("list sink-inputs");
  ASSERT_TRUE(inputs.is_array() && inputs.size() == 1) << inputs.dump();
  const nlohmann::json& properties = inputs[0]["properties"];
  EXPECT_EQ(properties.value("media.name", ""), "roast");
  EXPECT_EQ(properties.value("application.name", ""), "Bonko");
  EXPECT_EQ(properties.value("application.id", ""), "app.bonko.Bonko");
  EXPECT_EQ(properties.value("application.icon_name", ""), "app.bonko.Bonko");
  EXPECT_EQ(streamOn(pactlJson("list sinks"), inputs[0]), "second");
  const auto volumeOf = [](const nlohmann::json& input) {
    return input["volume"].begin().value().value("value_percent", "");
  };
  // The server shows its cubic volume: 79 % is half the amplitude.
  EXPECT_EQ(volumeOf(inputs[0]), "79%");

  // Changed while it plays: at once, on the stream itself.
  output.choose({0, "second"});
  EXPECT_TRUE(eventually([&] {
    const nlohmann::json now = pactlJson("list sink-inputs");
    return now.is_array() && now.size() == 1 && volumeOf(now[0]) == "0%";
  })) << "the playing stream kept its volume";
  output.stop();

  // Gone, the chosen sink leaves the sound on the default.
  pactl("unload-module " + module.substr(0, module.find('\n')));
  ASSERT_TRUE(eventually([&] { return !told.has("second"); })) << "a removed sink was still told";
  output.choose({100, "second"});
  ASSERT_EQ(output.begin("roast"), "");
  ASSERT_TRUE(writeAll(output, tone(output.format(), 0.1)));
  inputs = pactlJson("list sink-inputs");
  ASSERT_TRUE(inputs.is_array() && inputs.size() == 1) << inputs.dump();
  EXPECT_EQ(streamOn(pactlJson("list sinks"), inputs[0]), "out");
  output.stop();
}

}  // namespace
}  // namespace bonko
