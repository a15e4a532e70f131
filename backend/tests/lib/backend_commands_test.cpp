#include "lib/backend_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "core/command_dispatch.h"
#include "core/detector_playback.h"
#include "core/remote_command.h"
#include "fakes/fake_do_not_disturb.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/fake_idle_source.h"
#include "fakes/fake_notifier.h"
#include "fakes/fake_presence_source.h"
#include "fakes/fake_store_files.h"
#include "fakes/fake_tray.h"
#include "fakes/fake_window.h"
#include "scratch_folder.h"

namespace bonko {
namespace {

struct Fixture {
  std::pair<Sender<PlaybackCommand>, Receiver<PlaybackCommand>> queue =
      makeChannel<PlaybackCommand>();
  std::shared_ptr<ManagedStates> states = std::make_shared<ManagedStates>(queue.first);
  FakeWindow window;
  FakeFileDialogs dialogs;
  EventSubscriptions subscriptions;

  // Not owned: the commands own the source, the test keeps a view to steer it.
  FakePresenceSource* presence = nullptr;
  PresenceTime now{.sinceBoot = std::chrono::seconds(1000), .awake = std::chrono::seconds(1000)};
  FakeDoNotDisturb doNotDisturb;
  LocalMoment local{.weekday = 1, .minuteOfDay = 10 * 60};  // Monday 10:00
  std::vector<std::string> quietLog;

  BackendCommands commands(std::deque<std::optional<std::uint64_t>> idle, bool startInTray = false,
                           DurableStore* store = nullptr, DesktopNotifier* notifier = nullptr) {
    auto source = std::make_unique<FakePresenceSource>();
    presence = source.get();
    PresenceInputs reading{std::make_unique<FakeIdleSource>(std::move(idle)), std::move(source),
                           [this] { return now; }};
    return BackendCommands(
        AppHandle(states), std::move(reading), nullptr, window, dialogs, subscriptions,
        {.startInTray = startInTray,
         .store = store,
         .notifier = notifier,
         .desktopPreferences = [] { return DesktopPreferences{.visualAlert = true}; },
         .doNotDisturb = &doNotDisturb,
         .localNow = [this] { return local; },
         .logQuiet = [this](const std::string& line) { quietLog.push_back(line); }});
  }

  void tick(int secondsAwake) {
    now.sinceBoot += std::chrono::seconds(secondsAwake);
    now.awake += std::chrono::seconds(secondsAwake);
  }
};

TEST(BackendCommands, TheStoreAnswersThePageAndTellsWhetherItFails) {
  Fixture f;
  FakeStoreFiles files;
  files.files["store.json"] = storeFileText({{"bonko_theme", "light"}});
  DurableStore store(files, [](const std::string&) {});
  store.open();
  auto commands = f.commands({0}, false, &store);

  auto reply = dispatchCommand("main", "load_store", "{}", commands);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value,
            nlohmann::json::parse(R"({"found":true,"values":{"bonko_theme":"light"}})"));
  EXPECT_FALSE(commands.storageFailing());

  files.failReplace = "cannot write store.json.new: No space left on device";
  reply = dispatchCommand("main", "store_values", R"({"values":{"bonko_slaps":"1"}})", commands);
  EXPECT_EQ(reply.error, "Not kept: cannot write store.json.new: No space left on device");
  EXPECT_TRUE(commands.storageFailing());
  files.failReplace.reset();
  reply = dispatchCommand("main", "store_values", R"({"values":{}})", commands);
  EXPECT_TRUE(reply.ok) << reply.error;
  EXPECT_FALSE(commands.storageFailing());
  EXPECT_EQ(readStoreFileText(files.files.at("store.json")),
            (StoreValues{{"bonko_theme", "light"}, {"bonko_slaps", "1"}}));
}

TEST(BackendCommands, AStoreThatCannotBeReadIsNoStoreToThePage) {
  Fixture f;
  FakeStoreFiles files;
  files.files["store.json"] = storeFileText({{"bonko_theme", "light"}});
  files.unreadable = {"store.json"};
  DurableStore store(files, [](const std::string&) {});
  store.open();
  auto commands = f.commands({0}, false, &store);
  const auto reply = dispatchCommand("main", "load_store", "{}", commands);
  EXPECT_EQ(reply.error, "Cannot load the store: cannot read store.json: Permission denied");
  EXPECT_TRUE(commands.storageFailing());
}

TEST(BackendCommands, ShowMainWindowShowsRestoresThenFocuses) {
  Fixture f;
  auto commands = f.commands({0});
  commands.showMainWindow();
  EXPECT_EQ(f.window.requests, (std::vector<std::string>{"show", "unminimize", "focus"}));
}

TEST(BackendCommands, AStartInTheTrayIgnoresThePageUntilTheUserOpensTheWindow) {
  Fixture f;
  auto commands = f.commands({0}, /*startInTray=*/true);
  commands.showMainWindow();
  EXPECT_TRUE(f.window.requests.empty());
  commands.userOpenedWindow();
  commands.showMainWindow();
  EXPECT_EQ(f.window.requests.size(), 3U);
}

TEST(BackendCommands, TheInterfaceSizeReachesTheWindowEvenInTheTray) {
  Fixture f;
  auto commands = f.commands({0}, /*startInTray=*/true);
  ASSERT_TRUE(dispatchCommand("main", "set_interface_size", R"({"percent":200})", commands).ok);
  EXPECT_EQ(f.window.requests, (std::vector<std::string>{"size 200"}));
}

TEST(BackendCommands, IdleTimeInWholeSecondsAndZeroWhenTheSystemCannotSay) {
  Fixture f;
  auto commands = f.commands({999, 1000, 61999, std::nullopt});
  EXPECT_EQ(commands.idleTime().idleSeconds, 0U);
  EXPECT_EQ(commands.idleTime().idleSeconds, 1U);
  EXPECT_EQ(commands.idleTime().idleSeconds, 61U);
  EXPECT_EQ(commands.idleTime().idleSeconds, 0U);
}

TEST(BackendCommands, PresenceTheUserLeftOnHoldsTheIdleTimeAtZero) {
  Fixture f;
  auto commands = f.commands({30'000, 31'000, 32'000, 33'000});
  f.presence->now.otherAppRecording = true;
  EXPECT_EQ(commands.idleTime().idleSeconds, 0U);
  EXPECT_TRUE(f.presence->lastWanted.quietDuringCalls);

  // The page turns "quiet during calls" off: the call no longer counts, and the
  // source is told so it can stop listening.
  ASSERT_TRUE(dispatchCommand("main", "set_feature_config",
                              R"({"micEnabled":false,"micSensitivity":0.5,"usbEnabled":false,)"
                              R"("sounds":[],"quietDuringCalls":false})",
                              commands)
                  .ok);
  f.tick(1);
  EXPECT_EQ(commands.idleTime().idleSeconds, 1U);  // since the call was last seen
  EXPECT_FALSE(f.presence->lastWanted.quietDuringCalls);

  // The system wakes from sleep: the idle period starts over.
  f.tick(1);
  f.presence->now.wakeCount = 1;
  EXPECT_EQ(commands.idleTime().idleSeconds, 0U);
  f.tick(2);
  EXPECT_EQ(commands.idleTime().idleSeconds, 2U);
}

TEST(BackendCommands, MediaCountsOnlyOnceThePageTurnsItsSwitchOn) {
  Fixture f;
  auto commands = f.commands({30'000, 31'000, 32'000});
  f.presence->now.mediaPlaying = true;
  EXPECT_EQ(commands.idleTime().idleSeconds, 30U);
  EXPECT_FALSE(f.presence->lastWanted.quietWhileMediaPlays);

  ASSERT_TRUE(dispatchCommand("main", "set_feature_config",
                              R"({"micEnabled":false,"micSensitivity":0.5,"usbEnabled":false,)"
                              R"("sounds":[],"quietWhileMediaPlays":true})",
                              commands)
                  .ok);
  f.tick(1);
  const IdleReading reading = commands.idleTime();
  EXPECT_EQ(reading.idleSeconds, 0U);
  EXPECT_EQ(reading.quiet.reason, QuietReason::Media);
  EXPECT_TRUE(f.presence->lastWanted.quietWhileMediaPlays);
}

TEST(BackendCommands, RejectedFeatureConfigLeavesTheStateAlone) {
  Fixture f;
  auto commands = f.commands({0});
  ASSERT_TRUE(dispatchCommand("main", "set_feature_config",
                              R"({"micEnabled":true,"micSensitivity":0.3,"usbEnabled":true,)"
                              R"("sounds":[{"id":"a","name":"A","file":"a.mp3"}]})",
                              commands)
                  .ok);
  const char* rejected[] = {
      R"({"micEnabled":"false","micSensitivity":0.9,"usbEnabled":false,"sounds":[]})",
      R"({"micEnabled":false,"micSensitivity":0.9,"usbEnabled":false,"sounds":[{"id":"b","name":"B"}]})",
  };
  for (const char* args : rejected) {
    EXPECT_FALSE(dispatchCommand("main", "set_feature_config", args, commands).ok) << args;
    const FeatureState& state = f.states->features;
    EXPECT_TRUE(state.micEnabled());
    EXPECT_TRUE(state.usbEnabled());
    EXPECT_FLOAT_EQ(state.micSensitivity(), 0.3F);
    EXPECT_EQ(f.states->features.soundsSnapshot(), (std::vector<SoundInfo>{{"a", "A", "a.mp3"}}));
  }
}

// The page's first update can come before the icon is built.
TEST(BackendCommands, ATrayBuiltAfterAFeatureUpdateGetsItsTooltip) {
  Fixture f;
  auto commands = f.commands({0});
  FakeTray tray;
  commands.attachTray(&tray);
  EXPECT_TRUE(tray.tooltips.empty());  // no update yet: the icon keeps its own
  commands.attachTray(nullptr);

  commands.setFeatureConfig({true, 0.7F, false, {}});
  EXPECT_TRUE(f.states->features.micEnabled());  // stored although no icon exists yet
  commands.attachTray(&tray);
  commands.setFeatureConfig({false, 0.7F, true, {}});
  commands.setFeatureConfig({false, 0.2F, true, {{"a", "A", "a.mp3"}}});
  EXPECT_EQ(tray.tooltips,
            (std::vector<std::string>{"Bonko! (Listening for Slaps)", "Bonko! (USB Watcher on)",
                                      "Bonko! (USB Watcher on)"}));
}

// The page's answer, once the sound's lookup (on a thread of its own) is done.
std::optional<std::string> playAnswer(BackendCommands& commands, std::optional<std::string> name) {
  std::promise<CommandReply> reply;
  commands.playSound(std::move(name), [&reply](CommandReply r) { reply.set_value(std::move(r)); });
  const CommandReply got = reply.get_future().get();
  return got.ok ? std::nullopt : std::optional<std::string>(got.error);
}

TEST(BackendCommands, ANagShowsOnTheDesktopUntilTheIdleTimeDrops) {
  Fixture f;
  FakeNotifier notifier;
  FakeTray tray;
  auto commands = f.commands({180'000, 181'000, 0, 240'000}, false, nullptr, &notifier);
  commands.attachTray(&tray);
  const auto dir = scratchFolder("bonko-commands-test-");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "a.mp3") << "not really audio";
  const std::string nag =
      R"({"nag":true,"name":)" + nlohmann::json((dir / "a.mp3").string()).dump() + "}";
  const auto call = [&](const char* operation, const std::string& args) {
    std::promise<CommandReply> answer;
    requestCommand("main", operation, args, commands,
                   [&answer](CommandReply r) { answer.set_value(std::move(r)); });
    const CommandReply reply = answer.get_future().get();
    EXPECT_TRUE(reply.ok) << operation << ": " << reply.error;
    return reply.value;
  };

  EXPECT_EQ(call("desktop_preferences", "{}"), nlohmann::json({{"visualAlert", true}}));
  // Off until the page says: a nag plays and nothing shows.
  call("get_idle_time", "{}");
  call("play_sound", nag);
  EXPECT_TRUE(notifier.calls.empty());
  EXPECT_TRUE(tray.attention.empty());
  EXPECT_TRUE(f.window.requests.empty());

  call(
      "set_feature_config",
      R"({"micEnabled":false,"micSensitivity":0.5,"usbEnabled":false,"sounds":[],"visualAlert":true})");
  call("get_idle_time", "{}");
  call("play_sound", nag);
  EXPECT_EQ(notifier.calls, (std::vector<std::string>{"show Idle for 3 minutes 1 second"}));
  EXPECT_EQ(tray.attention, (std::vector<bool>{true}));
  // A preview is no nag.
  call("play_sound", R"({"name":)" + nlohmann::json((dir / "a.mp3").string()).dump() + "}");
  commands.detectorSounded(AlertCause::Slap);
  call("get_idle_time", "{}");
  EXPECT_EQ(notifier.calls, (std::vector<std::string>{"show Idle for 3 minutes 1 second",
                                                      "show Slap detected", "withdraw"}));
  EXPECT_EQ(tray.attention, (std::vector<bool>{true, false}));

  // A pause is the user there too.
  call("get_idle_time", "{}");
  call("play_sound", nag);
  call("report_status", R"({"isPaused":true,"pausedUntil":null,"nagsToday":2})");
  EXPECT_EQ(notifier.calls.back(), "withdraw");
  EXPECT_EQ(notifier.calls.size(), 5U);
  EXPECT_EQ(tray.attention, (std::vector<bool>{true, false, true, false}));
  // The window asks whenever the tray does, and stops with it.
  EXPECT_EQ(f.window.requests,
            (std::vector<std::string>{"attention", "no attention", "attention", "no attention"}));
  std::filesystem::remove_all(dir);
}

// The window is there before any tray host, and a panel may never come.
TEST(BackendCommands, TheWindowAsksForAttentionWithNoTray) {
  Fixture f;
  auto commands = f.commands({180'000, 0});
  ASSERT_TRUE(dispatchCommand("main", "set_feature_config",
                              R"({"micEnabled":false,"micSensitivity":0.5,"usbEnabled":false,)"
                              R"("sounds":[],"visualAlert":true})",
                              commands)
                  .ok);
  commands.idleTime();
  ASSERT_EQ(commands.nagPlayed(), std::nullopt);
  EXPECT_EQ(f.window.requests, (std::vector<std::string>{"attention"}));
  commands.idleTime();
  EXPECT_EQ(f.window.requests, (std::vector<std::string>{"attention", "no attention"}));
}

std::optional<std::string> requestAnswer(CommandHandlers& commands, const std::string& operation,
                                         const std::string& args) {
  std::promise<CommandReply> answer;
  requestCommand("main", operation, args, commands,
                 [&answer](CommandReply r) { answer.set_value(std::move(r)); });
  const CommandReply reply = answer.get_future().get();
  return reply.ok ? std::nullopt : std::optional(reply.error);
}

constexpr char kWeekdaysNineToFive[] =
    R"({"micEnabled":false,"micSensitivity":0.5,"usbEnabled":false,"sounds":[],)"
    R"("visualAlert":true,"workingHours":{"days":[1,2,3,4,5],"fromMinute":540,"toMinute":1020}})";

// One row: what holds at a poll, and what the backend makes of it.
struct QuietCase {
  const char* what;
  bool doNotDisturb;
  bool quietInDoNotDisturb;
  bool onACall;
  LocalMoment local;
  QuietReason reason;
  bool nagsHeld;
  bool detectorsHeld;
};

TEST(BackendCommands, OneReasonForKeepingQuietAndWhatItHolds) {
  const LocalMoment mondayTen{1, 600};
  const LocalMoment saturdayTen{6, 600};
  const QuietCase cases[] = {
      {"nothing", false, true, false, mondayTen, QuietReason::None, false, false},
      {"Do Not Disturb", true, true, false, mondayTen, QuietReason::DoNotDisturb, true, true},
      {"Do Not Disturb, switch off", true, false, false, mondayTen, QuietReason::None, false,
       false},
      {"outside the hours", false, true, false, saturdayTen, QuietReason::Hours, true, false},
      {"both", true, true, false, saturdayTen, QuietReason::DoNotDisturb, true, true},
      {"a call outside the hours", false, true, true, saturdayTen, QuietReason::Call, true, false},
      {"a call in Do Not Disturb", true, true, true, mondayTen, QuietReason::Call, true, true},
      {"a call", false, true, true, mondayTen, QuietReason::Call, false, false},
  };
  for (const QuietCase& c : cases) {
    Fixture f;
    auto commands = f.commands({60'000});
    std::string config = kWeekdaysNineToFive;
    if (!c.quietInDoNotDisturb) config.insert(config.size() - 1, R"(,"quietInDoNotDisturb":false)");
    ASSERT_TRUE(dispatchCommand("main", "set_feature_config", config, commands).ok);
    f.doNotDisturb.on = c.doNotDisturb;
    f.presence->now.otherAppRecording = c.onACall;
    f.local = c.local;
    const IdleReading reading = commands.idleTime();
    EXPECT_EQ(reading.quiet.reason, c.reason) << c.what;
    EXPECT_EQ(reading.quiet.nagsHeld, c.nagsHeld) << c.what;
    EXPECT_EQ(reading.quiet.detectorsHeld, c.detectorsHeld) << c.what;
    EXPECT_EQ(f.states->features.detectorsHeld(), c.detectorsHeld) << c.what;
    EXPECT_EQ(reading.quiet.quietUntil, c.reason == QuietReason::Hours ? "09:00" : "") << c.what;
    EXPECT_EQ(reading.idleSeconds, c.onACall ? 0U : 60U) << c.what;
  }
}

TEST(BackendCommands, HeldNagsAreRefusedWhilePreviewsPlay) {
  Fixture f;
  FakeNotifier notifier;
  auto commands = f.commands({200'000, 201'000, 202'000}, false, nullptr, &notifier);
  ASSERT_TRUE(dispatchCommand("main", "set_feature_config", kWeekdaysNineToFive, commands).ok);
  const auto dir = scratchFolder("bonko-commands-test-");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "a.mp3") << "not really audio";
  const std::string sound = nlohmann::json((dir / "a.mp3").string()).dump();
  f.states->features.update(FeatureConfig{.sounds = {{"a", "A", (dir / "a.mp3").string()}}});
  int detectorSounds = 0;
  std::promise<void> detectorSounded;
  f.states->detectorSounded = [&](AlertCause) {
    ++detectorSounds;
    detectorSounded.set_value();
  };

  f.doNotDisturb.on = true;
  commands.idleTime();
  EXPECT_EQ(requestAnswer(commands, "play_sound", R"({"nag":true,"name":)" + sound + "}"),
            "No nag now: the desktop's Do Not Disturb is on");
  playForDetector(AppHandle(f.states), AlertCause::Slap);
  EXPECT_FALSE(f.queue.second.tryReceive());
  EXPECT_EQ(detectorSounds, 0);
  EXPECT_TRUE(notifier.calls.empty());
  EXPECT_EQ(requestAnswer(commands, "play_sound", R"({"name":)" + sound + "}"), std::nullopt);
  EXPECT_TRUE(f.queue.second.tryReceive());

  // Do Not Disturb ends between two polls: the detectors hear of it at once.
  f.doNotDisturb.on = false;
  commands.refreshDetectorHold();
  playForDetector(AppHandle(f.states), AlertCause::Slap);
  detectorSounded.get_future().wait();  // told once its sound is queued
  EXPECT_TRUE(f.queue.second.tryReceive());
  EXPECT_EQ(detectorSounds, 1);

  f.local = {.weekday = 0, .minuteOfDay = 12 * 60};  // Sunday noon
  EXPECT_EQ(commands.idleTime().quiet.reason, QuietReason::Hours);
  EXPECT_EQ(requestAnswer(commands, "play_sound", R"({"nag":true,"name":)" + sound + "}"),
            "No nag now: outside the working hours");
  EXPECT_FALSE(f.queue.second.tryReceive());

  f.local = {.weekday = 1, .minuteOfDay = 9 * 60};  // Monday 09:00: the nag is due at once
  EXPECT_EQ(commands.idleTime().quiet.reason, QuietReason::None);
  EXPECT_EQ(requestAnswer(commands, "play_sound", R"({"nag":true,"name":)" + sound + "}"),
            std::nullopt);
  EXPECT_TRUE(f.queue.second.tryReceive());
  EXPECT_EQ(notifier.calls, (std::vector<std::string>{"show Idle for 3 minutes 22 seconds"}));
  // One line for each change of reason, none for a poll that changes nothing.
  EXPECT_EQ(f.quietLog, (std::vector<std::string>{"Quiet: dnd", "Quiet: hours", "Not quiet"}));
  std::filesystem::remove_all(dir);
}

TEST(BackendCommands, PlayAndStopGoThroughTheQueue) {
  Fixture f;
  auto commands = f.commands({0});
  EXPECT_EQ(playAnswer(commands, "/definitely/not/here.mp3"),
            "❌ ERROR: Sound file '/definitely/not/here.mp3' not found!");
  EXPECT_EQ(playAnswer(commands, std::nullopt), "❌ ERROR: Sound file 'bonkooo.mp3' not found!");
  EXPECT_FALSE(f.queue.second.tryReceive());

  // Any existing file is taken: whether it is a sound is the playback thread's
  // to find out.
  const auto dir = scratchFolder("bonko-commands-test-");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "a.mp3") << "not really audio";
  EXPECT_EQ(playAnswer(commands, (dir / "a.mp3").string()), std::nullopt);
  EXPECT_EQ(commands.stopSound(), std::nullopt);
  std::filesystem::remove_all(dir);
  auto play = f.queue.second.tryReceive();
  ASSERT_TRUE(play && std::holds_alternative<PlayCommand>(*play));
  auto stop = f.queue.second.tryReceive();
  ASSERT_TRUE(stop && std::holds_alternative<StopCommand>(*stop));
}

TEST(BackendCommands, SubscriptionsFollowListenAndUnlisten) {
  Fixture f;
  auto commands = f.commands({0});
  const auto first = commands.listen("slap");
  const auto second = commands.listen("slap");
  EXPECT_NE(first, second);
  commands.unlisten("slap", first);
  EXPECT_TRUE(f.subscriptions.wanted("slap"));
  commands.unlisten("slap", second);
  EXPECT_FALSE(f.subscriptions.wanted("slap"));
}

TEST(BackendCommands, TheFileDialogAnswersThePathNullOrItsError) {
  Fixture f;
  auto commands = f.commands({0});
  std::vector<CommandReply> replies;
  auto sink = [&replies](CommandReply reply) { replies.push_back(std::move(reply)); };

  commands.openFileDialog({}, sink);
  commands.openFileDialog({}, sink);
  EXPECT_TRUE(replies.empty());  // both wait on the user
  f.dialogs.answer("/tmp/a b/alarm.wav");
  f.dialogs.answer(std::nullopt);
  f.dialogs.refusal = "an open-file dialog is already open";
  commands.openFileDialog({}, sink);

  ASSERT_EQ(replies.size(), 3U);
  EXPECT_TRUE(replies[0].ok);
  EXPECT_EQ(replies[0].value, "/tmp/a b/alarm.wav");
  EXPECT_TRUE(replies[1].ok);
  EXPECT_TRUE(replies[1].value.is_null());
  EXPECT_FALSE(replies[2].ok);
  EXPECT_EQ(replies[2].error, "an open-file dialog is already open");
}

}  // namespace
}  // namespace bonko
