/*
 * Checks the path of a command from the page: window name, operation name and JSON text go in, the
 * arguments are checked and decoded, a handler method runs, and a CommandReply comes out.
 * requestCommand answers through a callback, which the file dialog may use later; dispatchCommand
 * returns the answer and so refuses operations that answer later. RecordingHandlers logs the
 * bodies that ran, keeps the decoded arguments and returns results a test has set beforehand.
 * Answers collects the replies, so a test can also see how many came. A call refused for its
 * window, name or arguments must say why and leave the log empty.
 */
#include "core/command_dispatch.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace bonko {
namespace {

// Records every handler body that ran, so a rejected call can be shown to have
// run none.
class RecordingHandlers final : public CommandHandlers {
 public:
  // Labels in the order the bodies ran. They are this class's own and differ in places from the
  // operation names: plugin:autostart|enable logs autostart_on.
  std::vector<std::string> ran;
  // Two layers: the outer one is empty until playSound has run, the inner one is empty when the
  // request gave no name or null.
  std::optional<std::optional<std::string>> playedName;
  std::optional<StoreChanges> stored;
  std::optional<FeatureConfig> config;
  std::optional<std::string> playError;

  // Calls the sink before returning, so a request for a sound has its answer by the time
  // requestCommand is back. The dispatcher still treats the operation as one that answers later.
  void playSound(std::optional<std::string> name, ReplySink done) override {
    ran.push_back("play_sound");
    playedName = name;
    done(playError ? CommandReply::failure(*playError) : CommandReply::success(nullptr));
  }
  // Empty lets the nag through. A text refuses it, and the sound must then not be played.
  std::optional<std::string> nagRefusal;
  std::optional<std::string> nagPlayed() override {
    ran.push_back("nag_played");
    return nagRefusal;
  }
  DesktopPreferences desktopPreferences() override {
    ran.push_back("desktop_preferences");
    return {.visualAlert = true};
  }
  std::optional<std::string> stopSound() override {
    ran.push_back("stop_sound");
    return std::nullopt;
  }
  void showMainWindow() override { ran.push_back("show_main_window"); }
  void setInterfaceSize(int percent) override {
    ran.push_back("set_interface_size");
    interfaceSize = percent;
  }
  // The 42 comes back in kIdleAnswer, so the two must change together; the test of the quiet
  // states replaces the whole reading.
  IdleReading idle{.idleSeconds = 42};
  IdleReading idleTime() override {
    ran.push_back("get_idle_time");
    return idle;
  }
  void setFeatureConfig(FeatureConfig c) override {
    ran.push_back("set_feature_config");
    config = std::move(c);
  }
  std::optional<std::string> setSoundOutput(OutputSettings settings) override {
    ran.push_back("set_sound_output");
    soundOutput = std::move(settings);
    return std::nullopt;
  }
  std::vector<OutputDevice> outputDevices() override {
    ran.push_back("list_outputs");
    return {{"desk", "Desk \"speakers\""}, {"usb", "Headset"}};
  }
  void reportStatus(const PageStatus& s) override {
    ran.push_back("report_status");
    status = s;
  }
  std::variant<StoreLoad, std::string> loadStore() override {
    ran.push_back("load_store");
    return StoreLoad{true, {{"bonko_theme", "light"}}};
  }
  std::optional<std::string> storeValues(const StoreChanges& changes) override {
    ran.push_back("store_values");
    stored = changes;
    return std::nullopt;
  }
  std::uint64_t listen(const std::string&) override {
    ran.push_back("listen");
    return 7;
  }
  void unlisten(const std::string&, std::uint64_t) override { ran.push_back("unlisten"); }
  // Unlike playSound this only stores the sink, so the request stays open until a test calls
  // dialogDone. That lets a test look at the time before the user has chosen.
  void openFileDialog(OpenDialogArgs args, ReplySink done) override {
    ran.push_back("open_dialog");
    dialogArgs = std::move(args);
    dialogDone = std::move(done);
  }

  std::variant<bool, std::string> autostartEnabled() override {
    ran.push_back("autostart_enabled");
    return autostartState;
  }
  std::optional<std::string> setAutostart(bool enabled) override {
    ran.push_back(enabled ? "autostart_on" : "autostart_off");
    return autostartError;
  }

  std::optional<PageStatus> status;
  std::optional<OutputSettings> soundOutput;
  std::optional<int> interfaceSize;
  std::optional<OpenDialogArgs> dialogArgs;
  ReplySink dialogDone;
  // Holds either the state of the switch or the reason it could not be read. The dispatcher must
  // turn the first into a value and the second into a failed reply.
  std::variant<bool, std::string> autostartState = false;
  std::optional<std::string> autostartError;
};

// What `requestCommand` answered, and how many times.
struct Answers {
  std::vector<CommandReply> replies;
  // The sink keeps a pointer to this object, so the Answers must outlive each sink made from it
  // and must not be moved while one is still held, as the dialog's is.
  ReplySink sink() {
    return [this](CommandReply reply) { replies.push_back(std::move(reply)); };
  }
};

// The one answer of a request whose handler answers at once, as the fakes here do.
CommandReply answerOf(std::string_view window, std::string_view operation, std::string_view args,
                      CommandHandlers& handlers) {
  Answers answers;
  requestCommand(window, operation, args, handlers, answers.sink());
  // An EXPECT and not an ASSERT, because a fatal assertion returns without a value and this
  // function has one to return. The next line therefore has to cope with an empty list, where
  // front() would be undefined behaviour.
  EXPECT_EQ(answers.replies.size(), 1U) << operation;
  return answers.replies.empty() ? CommandReply::failure("no answer") : answers.replies.front();
}

constexpr const char* kGoodFeatureArgs =
    R"({"micEnabled":true,"micSensitivity":0.25,"usbEnabled":false,)"
    R"("sounds":[{"id":"a","name":"A","file":"a.mp3","desc":"ignored"}]})";

struct AcceptedCall {
  const char* operation;
  const char* args;
  nlohmann::json expected;
};

// The answer for the default reading of the recorder. With no quiet reason, `quiet` and
// `quietUntil` must be present as null and not left out, since the comparison covers the whole
// object.
const nlohmann::json kIdleAnswer = {
    {"idleSeconds", 42}, {"quiet", nullptr}, {"quietUntil", nullptr}, {"nagsHeld", false}};

TEST(CommandDispatch, AcceptedCallsRunTheirHandlerAndAnswer) {
  // The rows also show how much is let through. An empty argument text counts as no arguments, and
  // a key the operation does not read is ignored. A number written 175.0 or 100.0 is taken as
  // whole. Volumes 0 and 100 are both ends of the allowed range. A missing name and a null name
  // are equally fine for play_sound, and `nag` set to false runs only the sound, as leaving it out
  // does.
  const AcceptedCall cases[] = {
      {"play_sound", R"({"name":"fart.mp3"})", nullptr},
      {"play_sound", R"({})", nullptr},
      {"play_sound", R"({"name":null})", nullptr},
      {"play_sound", "", nullptr},
      {"stop_sound", R"({})", nullptr},
      {"stop_sound", R"({"unused":1})", nullptr},
      {"show_main_window", R"({})", nullptr},
      {"set_interface_size", R"({"percent":100})", nullptr},
      {"set_interface_size", R"({"percent":175.0})", nullptr},
      {"get_idle_time", R"({})", kIdleAnswer},
      {"desktop_preferences", R"({})", {{"visualAlert", true}}},
      {"play_sound", R"({"name":"fart.mp3","nag":false})", nullptr},
      {"set_feature_config", kGoodFeatureArgs, nullptr},
      {"set_feature_config",
       R"({"micEnabled":false,"micSensitivity":1,"usbEnabled":true,"sounds":[]})", nullptr},
      {"plugin:event|listen", R"({"event":"slap"})", 7},
      {"plugin:event|unlisten", R"({"event":"slap","id":7})", nullptr},
      {"plugin:autostart|is_enabled", R"({})", false},
      {"plugin:autostart|enable", R"({})", nullptr},
      {"plugin:autostart|disable", "", nullptr},
      {"report_status", R"({"isPaused":false,"pausedUntil":null,"nagsToday":0})", nullptr},
      {"load_store", R"({})", {{"found", true}, {"values", {{"bonko_theme", "light"}}}}},
      {"store_values", R"({"values":{}})", nullptr},
      {"set_sound_output", R"({"volume":0,"output":""})", nullptr},
      {"set_sound_output", R"({"volume":100.0,"output":"alsa_output.usb-1"})", nullptr},
      {"list_outputs", R"({})",
       nlohmann::json::array({{{"id", "desk"}, {"name", "Desk \"speakers\""}},
                              {{"id", "usb"}, {"name", "Headset"}}})},
      {"store_values", R"({"values":{"bonko_theme":"dark","bonko_paused_until":null}})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.args);
    // New handlers for each row, so the count below belongs to this call alone. The count proves
    // that one body ran, not which one.
    RecordingHandlers handlers;
    const CommandReply reply = answerOf("main", c.operation, c.args, handlers);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, c.expected);
    ASSERT_EQ(handlers.ran.size(), 1U);
  }
}

// One recorder serves the whole test, and it overwrites `config` on each accepted
// set_feature_config. The expectations on the config describe the latest accepted request, so they
// must stay below it and above the next one.
TEST(CommandDispatch, DecodesArgumentValues) {
  RecordingHandlers handlers;
  ASSERT_TRUE(answerOf("main", "set_feature_config", kGoodFeatureArgs, handlers).ok);
  ASSERT_TRUE(handlers.config);
  EXPECT_TRUE(handlers.config->micEnabled);
  EXPECT_FLOAT_EQ(handlers.config->micSensitivity, 0.25F);
  EXPECT_FALSE(handlers.config->usbEnabled);
  EXPECT_EQ(handlers.config->sounds, (std::vector<SoundInfo>{{"a", "A", "a.mp3"}}));

  ASSERT_TRUE(answerOf("main", "set_feature_config",
                       R"({"micEnabled":false,"micSensitivity":1,"usbEnabled":true,"sounds":[]})",
                       handlers)
                  .ok);
  // Sent as the integer 1: a whole JSON number is accepted where a fraction is allowed.
  EXPECT_EQ(handlers.config->micSensitivity, 1.0F);
  EXPECT_TRUE(handlers.config->sounds.empty());
  // The presence switches are optional and on unless the page says otherwise;
  // media only when it says so.
  EXPECT_TRUE(handlers.config->quietDuringCalls);
  EXPECT_TRUE(handlers.config->quietDuringPresentations);
  EXPECT_FALSE(handlers.config->quietWhileMediaPlays);

  ASSERT_TRUE(answerOf("main", "set_feature_config",
                       R"({"micEnabled":false,"micSensitivity":1,"usbEnabled":true,)"
                       R"("sounds":[],"quietDuringCalls":false,"quietWhileMediaPlays":true})",
                       handlers)
                  .ok);
  EXPECT_FALSE(handlers.config->quietDuringCalls);
  EXPECT_TRUE(handlers.config->quietDuringPresentations);
  EXPECT_TRUE(handlers.config->quietWhileMediaPlays);

  // The time is in milliseconds and does not fit in 32 bits, so a narrower type anywhere on the
  // way would change it.
  ASSERT_TRUE(answerOf("main", "report_status",
                       R"({"isPaused":true,"pausedUntil":1797030000000,"nagsToday":3})", handlers)
                  .ok);
  EXPECT_EQ(handlers.status, (PageStatus{true, 1797030000000, 3}));

  ASSERT_TRUE(answerOf("main", "set_interface_size", R"({"percent":150})", handlers).ok);
  EXPECT_EQ(handlers.interfaceSize, 150);

  ASSERT_TRUE(answerOf("main", "set_sound_output", R"({"volume":35,"output":"usb"})", handlers).ok);
  EXPECT_EQ(handlers.soundOutput, (OutputSettings{35, "usb"}));

  ASSERT_TRUE(answerOf("main", "play_sound", R"({"name":null})", handlers).ok);
  // The dereference opens the outer layer, which the accepted request has just filled; the inner
  // one must be empty for null.
  EXPECT_EQ(*handlers.playedName, std::nullopt);
  ASSERT_TRUE(answerOf("main", "play_sound", R"({"name":"x.mp3"})", handlers).ok);
  EXPECT_EQ(*handlers.playedName, "x.mp3");

  // The visual alert is off unless the page turns it on.
  EXPECT_FALSE(handlers.config->visualAlert);
  // dispatchCommand hands the reply back directly, which works here because set_feature_config
  // answers at once.
  ASSERT_TRUE(dispatchCommand("main", "set_feature_config",
                              R"({"micEnabled":false,"micSensitivity":1,"usbEnabled":true,)"
                              R"("sounds":[],"visualAlert":true})",
                              handlers)
                  .ok);
  EXPECT_TRUE(handlers.config->visualAlert);
  // Even loudness is on unless the page turns it off.
  EXPECT_TRUE(handlers.config->evenLoudness);
  ASSERT_TRUE(dispatchCommand("main", "set_feature_config",
                              R"({"micEnabled":false,"micSensitivity":1,"usbEnabled":true,)"
                              R"("sounds":[],"evenLoudness":false})",
                              handlers)
                  .ok);
  EXPECT_FALSE(handlers.config->evenLoudness);
  EXPECT_FALSE(dispatchCommand("main", "set_feature_config",
                               R"({"micEnabled":false,"micSensitivity":1,"usbEnabled":true,)"
                               R"("sounds":[],"evenLoudness":"off"})",
                               handlers)
                   .ok);
  // Unchanged from the request before, as the refused one must not replace the config.
  EXPECT_FALSE(handlers.config->evenLoudness);
}

// Told on the calling thread as the nag is asked for, whether or not its sound
// can be played: the visual alert is for someone who would not hear it anyway.
TEST(CommandDispatch, ANagIsToldAsItIsAskedForAndAPreviewIsNot) {
  RecordingHandlers handlers;
  // Clears the log first, so each expectation below sees one request only. The callback writes to
  // a local by reference, which works because the recorder answers before requestCommand returns;
  // with no answer, value() at the call site throws and fails the test.
  const auto request = [&handlers](const char* args) {
    handlers.ran.clear();
    std::optional<CommandReply> reply;
    requestCommand("main", "play_sound", args, handlers,
                   [&reply](CommandReply r) { reply = std::move(r); });
    return reply;
  };
  EXPECT_TRUE(request(R"({"name":"x.mp3","nag":true})").value().ok);
  // The order matters: the nag is told first, and its answer decides whether the sound is asked
  // for at all.
  EXPECT_EQ(handlers.ran, (std::vector<std::string>{"nag_played", "play_sound"}));

  EXPECT_TRUE(request(R"({"name":"x.mp3"})").value().ok);
  EXPECT_EQ(handlers.ran, (std::vector<std::string>{"play_sound"}));

  handlers.playError = "not found";
  // The sound fails, yet the nag has already been told; the failure shows only in the reply.
  EXPECT_FALSE(request(R"({"nag":true})").value().ok);
  EXPECT_EQ(handlers.ran, (std::vector<std::string>{"nag_played", "play_sound"}));

  // The arguments are checked before the first handler runs, so a bad `nag` does not even announce
  // one.
  EXPECT_FALSE(request(R"({"nag":1})").value().ok);
  EXPECT_TRUE(handlers.ran.empty());

  // A nag held back plays nothing and says why; a preview still plays.
  handlers.playError.reset();
  handlers.nagRefusal = "No nag now";
  // The refusal becomes the error of the reply, and play_sound is missing from the log because it
  // was never called.
  EXPECT_EQ(request(R"({"name":"x.mp3","nag":true})").value().error, "No nag now");
  EXPECT_EQ(handlers.ran, (std::vector<std::string>{"nag_played"}));
  EXPECT_TRUE(request(R"({"name":"x.mp3"})").value().ok);
  EXPECT_EQ(handlers.ran, (std::vector<std::string>{"play_sound"}));
}

TEST(CommandDispatch, TheIdleTimeSaysWhyBonkoKeepsQuiet) {
  RecordingHandlers handlers;
  handlers.idle = IdleReading{
      .idleSeconds = 7,
      .quiet = {.reason = QuietReason::Hours, .nagsHeld = true, .quietUntil = "09:00"},
  };
  // The reason becomes a lower-case word, the time passes as text, and the held flag is copied
  // from the reading. The whole object is compared, so an extra key would fail too.
  EXPECT_EQ(
      dispatchCommand("main", "get_idle_time", "{}", handlers).value,
      (nlohmann::json{
          {"idleSeconds", 7}, {"quiet", "hours"}, {"quietUntil", "09:00"}, {"nagsHeld", true}}));
  // Replaces the whole quiet part, so the time and the held flag set above go back to their
  // defaults.
  handlers.idle.quiet = {.reason = QuietReason::Call};
  EXPECT_EQ(dispatchCommand("main", "get_idle_time", "{}", handlers).value["quiet"], "call");
}

TEST(CommandDispatch, WorkingHoursAndDoNotDisturbArrive) {
  RecordingHandlers handlers;
  // Has no closing brace, so that further fields can be appended; even a request with nothing to
  // add has to supply the brace itself.
  constexpr const char* kBase =
      R"({"micEnabled":false,"micSensitivity":1,"usbEnabled":true,"sounds":[])";
  ASSERT_TRUE(dispatchCommand("main", "set_feature_config", std::string(kBase) + "}", handlers).ok);
  // With neither field sent, do-not-disturb is respected and there are no working hours at all,
  // which is an empty optional and not a span of zero length.
  EXPECT_TRUE(handlers.config->quietInDoNotDisturb);
  EXPECT_FALSE(handlers.config->workingHours);

  // Day numbers become flags by index, so [1,5,1] sets flags 1 and 5, and the repeated 1 changes
  // nothing. 1320 is 22 * 60 and 360 is 6 * 60: a start later than the end is accepted, so code
  // that uses these hours has to expect it. 360.0 counts as a whole number.
  ASSERT_TRUE(dispatchCommand("main", "set_feature_config",
                              std::string(kBase) +
                                  R"(,"quietInDoNotDisturb":false,"workingHours":)"
                                  R"({"days":[1,5,1],"fromMinute":1320,"toMinute":360.0}})",
                              handlers)
                  .ok);
  EXPECT_FALSE(handlers.config->quietInDoNotDisturb);
  ASSERT_TRUE(handlers.config->workingHours);
  EXPECT_EQ(*handlers.config->workingHours,
            (WorkingHours{.days = {false, true, false, false, false, true, false},
                          .fromMinute = 1320,
                          .toMinute = 360}));

  ASSERT_TRUE(dispatchCommand("main", "set_feature_config",
                              std::string(kBase) + R"(,"workingHours":null})", handlers)
                  .ok);
  EXPECT_FALSE(handlers.config->workingHours);

  // Each row is one field to add to kBase and a part of the error it must give. The minutes end at
  // 1439, as a day has 24 * 60 = 1440 of them counted from 0. A missing `toMinute` gets the same
  // message as a minute out of range or not whole. Days 7 and -1 lie just outside the seven flags.
  const std::pair<const char*, const char*> refused[] = {
      {R"("workingHours":true)", "expected an object or null, found boolean"},
      {R"("workingHours":{"fromMinute":0,"toMinute":60})", "`days` must be an array"},
      {R"("workingHours":{"days":[7],"fromMinute":0,"toMinute":60})",
       "`days` holds 7, not a weekday from 0 to 6"},
      {R"("workingHours":{"days":[-1],"fromMinute":0,"toMinute":60})",
       "`days` holds -1, not a weekday from 0 to 6"},
      {R"("workingHours":{"days":[],"fromMinute":1440,"toMinute":60})",
       "`fromMinute` must be a minute of the day from 0 to 1439"},
      {R"("workingHours":{"days":[],"fromMinute":0,"toMinute":0.5})",
       "`toMinute` must be a minute of the day from 0 to 1439"},
      {R"("workingHours":{"days":[],"fromMinute":0})",
       "`toMinute` must be a minute of the day from 0 to 1439"},
      {R"("quietInDoNotDisturb":"yes")", "expected a boolean, found string"},
  };
  for (const auto& [field, reason] : refused) {
    // Emptied before each row, because the config accepted earlier would otherwise look as if the
    // refused request had delivered it.
    handlers.config.reset();
    const CommandReply reply = dispatchCommand("main", "set_feature_config",
                                               std::string(kBase) + "," + field + "}", handlers);
    EXPECT_FALSE(reply.ok) << field;
    // Only a part of the error is compared; full wordings are pinned down by the table of rejected
    // calls below.
    EXPECT_NE(reply.error.find(reason), std::string::npos) << reply.error;
    EXPECT_FALSE(handlers.config) << field;
  }
}

struct RejectedCall {
  const char* window;
  const char* operation;
  const char* args;
  const char* expectedError;
};

TEST(CommandDispatch, RejectedCallsRunNothingAndSayWhy) {
  // When several arguments are bad, the error follows the operation's own order, not the order
  // sent: a missing micEnabled is reported before the bad micSensitivity that opens the text.
  // Types are not converted, so 0 is not false and a quoted 50 is not a number. 4294967396 is 2^32
  // + 100, which cut to 32 bits would be 100, an allowed size, so the value must be checked before
  // it is narrowed. Operation names match exactly, including case and a trailing space. Sound
  // entries are counted from 0.
  const RejectedCall cases[] = {
      {"main", "set_sound_output", R"({"output":""})",
       "invalid args `volume` for command `set_sound_output`: missing required key `volume`"},
      {"main", "set_sound_output", R"({"volume":"50","output":""})",
       "invalid args `volume` for command `set_sound_output`: expected a number, found string"},
      {"main", "set_sound_output", R"({"volume":101,"output":""})",
       "invalid args `volume` for command `set_sound_output`: expected a whole number from 0 to "
       "100"},
      {"main", "set_sound_output", R"({"volume":-1,"output":""})",
       "invalid args `volume` for command `set_sound_output`: expected a whole number from 0 to "
       "100"},
      {"main", "set_sound_output", R"({"volume":50.5,"output":""})",
       "invalid args `volume` for command `set_sound_output`: expected a whole number from 0 to "
       "100"},
      {"main", "set_sound_output", R"({"volume":50})",
       "invalid args `output` for command `set_sound_output`: missing required key `output`"},
      {"main", "set_sound_output", R"({"volume":50,"output":null})",
       "invalid args `output` for command `set_sound_output`: expected a string, found null"},
      {"main", "set_sound_output", R"({"volume":50,"output":"a\u0000b"})",
       "invalid args `output` for command `set_sound_output`: a device id cannot hold a NUL "
       "character"},
      {"main", "set_sound_output", R"({"volume":50,"volume":60,"output":""})",
       "invalid args `volume` for command `set_sound_output`: duplicate field `volume`"},
      {"main", "list_outputs", R"([])",
       "invalid args for command `list_outputs`: expected a JSON object, found array"},
      {"main", "play_sound", R"({"name":42})",
       "invalid args `name` for command `play_sound`: expected a string or null, found number"},
      {"main", "play_sound", R"({"name":"a","name":"b"})",
       "invalid args `name` for command `play_sound`: duplicate field `name`"},
      {"main", "play_sound", R"({"name":"a","nag":1})",
       "invalid args `nag` for command `play_sound`: expected a boolean, found number"},
      {"main", "set_feature_config",
       R"({"micEnabled":"yes","micSensitivity":0.5,"usbEnabled":1,"sounds":[]})",
       "invalid args `micEnabled` for command `set_feature_config`: expected a boolean, found "
       "string"},
      {"main", "set_feature_config", R"({"micSensitivity":"0.5","usbEnabled":1,"sounds":[]})",
       "invalid args `micEnabled` for command `set_feature_config`: missing required key "
       "`micEnabled`"},
      {"main", "set_feature_config",
       R"({"micEnabled":true,"micSensitivity":"0.5","usbEnabled":1,"sounds":[]})",
       "invalid args `micSensitivity` for command `set_feature_config`: expected a number, found "
       "string"},
      {"main", "set_feature_config",
       R"({"micEnabled":true,"micSensitivity":0.5,"usbEnabled":0,"sounds":[]})",
       "invalid args `usbEnabled` for command `set_feature_config`: expected a boolean, found "
       "number"},
      {"main", "set_feature_config",
       R"({"micEnabled":true,"micSensitivity":0.5,"usbEnabled":false,"sounds":[],)"
       R"("quietDuringPresentations":"no"})",
       "invalid args `quietDuringPresentations` for command `set_feature_config`: expected a "
       "boolean, found string"},
      {"main", "set_feature_config",
       R"({"micEnabled":true,"micSensitivity":0.5,"usbEnabled":false,"sounds":[],)"
       R"("quietWhileMediaPlays":1})",
       "invalid args `quietWhileMediaPlays` for command `set_feature_config`: expected a "
       "boolean, found number"},
      {"main", "set_feature_config",
       R"({"micEnabled":true,"micSensitivity":0.5,"usbEnabled":false,"sounds":{}})",
       "invalid args `sounds` for command `set_feature_config`: expected an array, found object"},
      {"main", "set_feature_config",
       R"({"micEnabled":true,"micSensitivity":0.5,"usbEnabled":false,"sounds":[{"id":"a","name":"A"}]})",
       "invalid args `sounds` for command `set_feature_config`: entry 0: missing field `file`"},
      {"main", "set_feature_config",
       R"({"micEnabled":true,"micSensitivity":0.5,"usbEnabled":false,)"
       R"("sounds":[{"id":"a","name":"A","file":"a.mp3"},{"id":"b","name":"B","file":7}]})",
       "invalid args `sounds` for command `set_feature_config`: entry 1: field `file`: expected a "
       "string, found number"},
      {"main", "set_feature_config",
       R"({"micEnabled":true,"micSensitivity":0.5,"usbEnabled":false,)"
       R"("sounds":[{"id":"a","name":"A","file":"a.mp3","file":"b.mp3"}]})",
       "invalid args `sounds` for command `set_feature_config`: duplicate field `file`"},
      {"main", "report_status", R"({"isPaused":true,"pausedUntil":-1,"nagsToday":0})",
       "invalid args `pausedUntil` for command `report_status`: expected milliseconds since the "
       "epoch, or null"},
      {"main", "report_status", R"({"isPaused":true,"pausedUntil":"soon","nagsToday":0})",
       "invalid args `pausedUntil` for command `report_status`: expected milliseconds since the "
       "epoch, or null"},
      {"main", "report_status", R"({"isPaused":false,"nagsToday":1.5})",
       "invalid args `nagsToday` for command `report_status`: expected a non-negative whole "
       "number"},
      {"main", "report_status", R"({"isPaused":1,"nagsToday":1})",
       "invalid args `isPaused` for command `report_status`: expected a boolean, found number"},
      {"main", "set_interface_size", R"({})",
       "invalid args `percent` for command `set_interface_size`: missing required key `percent`"},
      {"main", "set_interface_size", R"({"percent":"150"})",
       "invalid args `percent` for command `set_interface_size`: expected a number, found string"},
      {"main", "set_interface_size", R"({"percent":150,"percent":200})",
       "invalid args `percent` for command `set_interface_size`: duplicate field `percent`"},
      {"main", "set_interface_size", R"({"percent":120})",
       "invalid args `percent` for command `set_interface_size`: expected one of 100, 125, 150, "
       "175, 200"},
      {"main", "set_interface_size", R"({"percent":150.5})",
       "invalid args `percent` for command `set_interface_size`: expected one of 100, 125, 150, "
       "175, 200"},
      {"main", "set_interface_size", R"({"percent":-100})",
       "invalid args `percent` for command `set_interface_size`: expected one of 100, 125, 150, "
       "175, 200"},
      {"main", "set_interface_size", R"({"percent":1e300})",
       "invalid args `percent` for command `set_interface_size`: expected one of 100, 125, 150, "
       "175, 200"},
      {"main", "set_interface_size", R"({"percent":4294967396})",
       "invalid args `percent` for command `set_interface_size`: expected one of 100, 125, 150, "
       "175, 200"},
      {"main", "store_values", R"({})",
       "invalid args `values` for command `store_values`: missing required key `values`"},
      {"main", "store_values", R"({"values":[]})",
       "invalid args `values` for command `store_values`: expected an object, found array"},
      {"main", "store_values", R"({"values":{"bonko_theme":"a","theme":"b"}})",
       "invalid args `values` for command `store_values`: `theme` is not a `bonko_` key"},
      {"main", "store_values", R"({"values":{"bonko_Theme":"a"}})",
       "invalid args `values` for command `store_values`: `bonko_Theme` is not a `bonko_` key"},
      {"main", "store_values", R"({"values":{"bonko_slaps":3}})",
       "invalid args `values` for command `store_values`: `bonko_slaps`: expected a string or "
       "null, found number"},
      {"main", "store_values", R"({"values":{"bonko_theme":"a","bonko_theme":"b"}})",
       "invalid args `values` for command `store_values`: duplicate field `bonko_theme`"},
      {"main", "load_store", "[]",
       "invalid args for command `load_store`: expected a JSON object, found array"},
      {"main", "get_idle_time", "[]",
       "invalid args for command `get_idle_time`: expected a JSON object, found array"},
      {"main", "Get_idle_time", "{}", "command Get_idle_time not found"},
      {"main", "get_idle_time ", "{}", "command get_idle_time  not found"},
      {"main", "PLAY_SOUND", "{}", "command PLAY_SOUND not found"},
      {"main", "plugin:notification|notify", "{}",
       "plugin:notification|notify not allowed: no permission granted to window `main`"},
      {"main", "plugin:store|set", "{}",
       "plugin:store|set not allowed: no permission granted to window `main`"},
      {"other", "get_idle_time", "{}",
       "get_idle_time not allowed: window `other` has no permissions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.args);
    RecordingHandlers handlers;
    const CommandReply reply = answerOf(c.window, c.operation, c.args, handlers);
    EXPECT_FALSE(reply.ok);
    // Compares the full text, so a change of wording in the dispatcher has to be made in the table
    // too.
    EXPECT_EQ(reply.error, c.expectedError);
    EXPECT_TRUE(handlers.ran.empty());
  }
}

TEST(CommandDispatch, StoreValuesAreHandedOverAsSentAndTooLongTextsAreRefused) {
  RecordingHandlers handlers;
  auto reply =
      answerOf("main", "store_values",
               R"({"values":{"bonko_history":"{\"a\":1}","bonko_paused_until":null}})", handlers);
  ASSERT_TRUE(reply.ok) << reply.error;
  // The history value is itself JSON text and must arrive as the same characters, not parsed. Null
  // arrives as a key without a value, which is different from a key that is not among the changes
  // at all.
  const StoreChanges expected{{"bonko_history", R"({"a":1})"},
                              {"bonko_paused_until", std::nullopt}};
  EXPECT_EQ(handlers.stored, expected);

  RecordingHandlers refusing;
  // One byte over the limit. The letter x needs no escape in JSON, so the text keeps its length
  // once it is parsed.
  const std::string longText(kStoreValueMaxBytes + 1, 'x');
  // The theme is fine by itself, yet it must not be handed over either: one bad value refuses the
  // whole set, so the handler does not get half of the changes.
  reply = answerOf("main", "store_values",
                   R"({"values":{"bonko_theme":"dark","bonko_history":")" + longText + R"("}})",
                   refusing);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.error,
            "invalid args `values` for command `store_values`: the text of `bonko_history` is too "
            "long");
  EXPECT_TRUE(refusing.ran.empty());
}

TEST(CommandDispatch, MalformedJsonNamesTheCommand) {
  RecordingHandlers handlers;
  const CommandReply reply = answerOf("main", "stop_sound", "{", handlers);
  EXPECT_FALSE(reply.ok);
  EXPECT_TRUE(reply.error.starts_with("invalid args for command `stop_sound`: ")) << reply.error;
  EXPECT_TRUE(handlers.ran.empty());
}

// Arguments no page sends but a broken or hostile one could: each is answered
// with an argument error naming the command, and nothing runs.
TEST(CommandDispatch, HostileArgumentsAreArgumentErrors) {
  using namespace std::string_literals;
  // The texts are std::string because one row holds a raw NUL byte: without the s suffix it would
  // be cut off right after the letter a. 1e400 is beyond the largest double, about 1.8e308, and
  // fails even under the key `x`, so the rule that unread keys are ignored does not cover a number
  // that cannot be held. The last row opens 100000 arrays and closes none, which must end in an
  // ordinary error reply too.
  const std::pair<const char*, std::string> cases[] = {
      {"get_idle_time", "1e400"},
      {"get_idle_time", "-1e400"},
      {"get_idle_time", R"({"x":1e400})"},
      {"set_feature_config",
       R"({"micEnabled":true,"micSensitivity":1e400,"usbEnabled":false,"sounds":[]})"},
      {"play_sound", R"({"name":"bonkooo.mp3\u0000x"})"},
      {"play_sound", "{\"name\":\"a\0b\"}"s},
      {"set_feature_config", R"({"micEnabled":true,"micSensitivity":0.5,"usbEnabled":false,)"
                             R"("sounds":[{"id":"a","name":"A","file":"a.mp3\u0000.txt"}]})"},
      {"plugin:event|unlisten", R"({"event":"slap","id":1e400})"},
      {"stop_sound", std::string(100000, '[')},
  };
  for (const auto& [operation, args] : cases) {
    // The trace is cut to 80 characters, as one of the texts is 100000 long.
    SCOPED_TRACE(std::string(operation) + " " + args.substr(0, 80));
    RecordingHandlers handlers;
    const CommandReply reply = answerOf("main", operation, args, handlers);
    EXPECT_FALSE(reply.ok);
    // This phrase is common to errors that name an argument and errors that name none, so one
    // check fits all the rows.
    EXPECT_NE(reply.error.find("for command `"s + operation + "`"), std::string::npos)
        << reply.error;
    EXPECT_TRUE(handlers.ran.empty());
  }
}

TEST(CommandDispatch, SensitivityBeyondAFloatIsNarrowedToInfinity) {
  RecordingHandlers handlers;
  ASSERT_TRUE(
      answerOf("main", "set_feature_config",
               R"({"micEnabled":true,"micSensitivity":-1e300,"usbEnabled":false,"sounds":[]})",
               handlers)
          .ok);
  // The number -1e300 fits a double, so it parses, but it does not fit a float. The request is
  // accepted and the handler gets minus infinity, so code that uses the sensitivity has to cope
  // with that. A number too big even for a double, such as 1e400, is refused instead.
  EXPECT_EQ(handlers.config->micSensitivity, -std::numeric_limits<float>::infinity());
}

TEST(CommandDispatch, HandlerErrorsReachThePageVerbatim) {
  RecordingHandlers handlers;
  handlers.playError = "sending on a closed channel";
  const CommandReply reply = answerOf("main", "play_sound", "{}", handlers);
  EXPECT_FALSE(reply.ok);
  // There is no prefix about invalid args and no command name: the handler's own text is the whole
  // error.
  EXPECT_EQ(reply.error, "sending on a closed channel");
}

// A start-at-login switch that cannot be read or written says why on the page.
TEST(CommandDispatch, AutostartStateAndErrorsReachThePage) {
  RecordingHandlers handlers;
  handlers.autostartState = true;
  EXPECT_EQ(answerOf("main", "plugin:autostart|is_enabled", "{}", handlers).value, true);
  // The std::string is spelled out to select the error alternative, as a character pointer also
  // converts to bool.
  handlers.autostartState = std::string("/home/u/.config/autostart: Permission denied");
  const CommandReply unreadable = answerOf("main", "plugin:autostart|is_enabled", "{}", handlers);
  EXPECT_FALSE(unreadable.ok);
  EXPECT_EQ(unreadable.error, "/home/u/.config/autostart: Permission denied");
  handlers.autostartError = "/home/u/.config/autostart: Read-only file system";
  const CommandReply unwritable = answerOf("main", "plugin:autostart|enable", "{}", handlers);
  EXPECT_FALSE(unwritable.ok);
  EXPECT_EQ(unwritable.error, "/home/u/.config/autostart: Read-only file system");
  // A failed read and a failed write still show in the log, because here the handler did run and
  // the error is its own.
  EXPECT_EQ(handlers.ran,
            (std::vector<std::string>{"autostart_enabled", "autostart_enabled", "autostart_on"}));
  // Another window is refused before the handler is reached, so the log keeps its three entries.
  EXPECT_FALSE(answerOf("other", "plugin:autostart|enable", "{}", handlers).ok);
  EXPECT_EQ(handlers.ran.size(), 3U);
}

TEST(CommandDispatch, DuplicateKeysOutsideReadArgumentsAreIgnored) {
  RecordingHandlers handlers;
  // stop_sound does not read `x`, so its repetition does not matter; repeating an argument that is
  // read, such as the name of a sound, is an error.
  EXPECT_TRUE(answerOf("main", "stop_sound", R"({"x":1,"x":2})", handlers).ok);
}

TEST(CommandRequest, TheDialogAnswersOnceTheUserHasChosen) {
  RecordingHandlers handlers;
  Answers answers;
  requestCommand("main", "plugin:dialog|open",
                 R"({"options":{"multiple":false,"directory":false,"title":"Pick",)"
                 R"("filters":[{"name":"Audio","extensions":["mp3","wav","m4a"]}]}})",
                 handlers, answers.sink());
  // The dialog has been asked for but nothing is chosen, so there must be no reply yet, not even
  // an empty one.
  EXPECT_TRUE(answers.replies.empty());
  ASSERT_TRUE(handlers.dialogArgs);
  EXPECT_EQ(handlers.dialogArgs->title, "Pick");
  ASSERT_EQ(handlers.dialogArgs->filters.size(), 1U);
  EXPECT_EQ(handlers.dialogArgs->filters[0].name, "Audio");
  EXPECT_EQ(handlers.dialogArgs->filters[0].extensions,
            (std::vector<std::string>{"mp3", "wav", "m4a"}));

  // Calls the sink the recorder has kept, which plays the moment the user picks a file. The sink
  // writes into `answers`, which has to be alive until then.
  handlers.dialogDone(CommandReply::success("/home/me/alarm.wav"));
  ASSERT_EQ(answers.replies.size(), 1U);
  EXPECT_EQ(answers.replies[0].value, "/home/me/alarm.wav");

  // No options at all is the plain dialog.
  RecordingHandlers plain;
  // Reuses the reply list without checking it again: this recorder keeps its sink and the test
  // does not call it.
  requestCommand("main", "plugin:dialog|open", "{}", plain, answers.sink());
  ASSERT_TRUE(plain.dialogArgs);
  EXPECT_TRUE(plain.dialogArgs->filters.empty());
  EXPECT_FALSE(plain.dialogArgs->title);
}

TEST(CommandRequest, ImmediateOperationsAnswerAtOnceAndTheDialogIsNoCall) {
  RecordingHandlers handlers;
  Answers answers;
  requestCommand("main", "get_idle_time", "{}", handlers, answers.sink());
  ASSERT_EQ(answers.replies.size(), 1U);
  EXPECT_EQ(answers.replies[0].value, kIdleAnswer);

  // Neither the dialog nor a sound's lookup can answer a call, which must answer at once.
  for (const char* operation : {"plugin:dialog|open", "play_sound"}) {
    // Empty arguments are valid for both operations, so the refusal comes from the way of sending
    // and not from the arguments.
    const CommandReply call = dispatchCommand("main", operation, "{}", handlers);
    EXPECT_FALSE(call.ok);
    EXPECT_EQ(call.error,
              std::string(operation) + " answers later: send it as a request, not a call");
  }
  // Holds just the first request, which shows that the two refused calls reached neither the
  // dialog nor the sound handler.
  EXPECT_EQ(handlers.ran, (std::vector<std::string>{"get_idle_time"}));
  // Everything else answers a call as it answers a request.
  EXPECT_EQ(dispatchCommand("main", "get_idle_time", "{}", handlers).value, kIdleAnswer);
}

TEST(CommandRequest, RejectedDialogRequestsOpenNothingAndSayWhy) {
  // The error gives the way down to the fault: argument, field, entry counted from 0, then
  // extension. `multiple` and `directory` are accepted as false, as in the dialog test above, but
  // refused as true. An extension needs at least one character and may hold only letters and
  // digits, so both `mp3 *` and the empty text fail. Permission for the open operation does not
  // extend to save or message of the same plugin.
  const RejectedCall cases[] = {
      {"main", "plugin:dialog|open", R"({"options":{"multiple":true}})",
       "invalid args `options` for command `plugin:dialog|open`: field `multiple`: only a single "
       "file can be chosen"},
      {"main", "plugin:dialog|open", R"({"options":{"directory":true}})",
       "invalid args `options` for command `plugin:dialog|open`: field `directory`: only a single "
       "file can be chosen"},
      {"main", "plugin:dialog|open",
       R"({"options":{"filters":[{"name":"A","extensions":["mp3 *"]}]}})",
       "invalid args `options` for command `plugin:dialog|open`: field `filters`: entry 0: "
       "extension `mp3 *`: expected letters and digits only"},
      {"main", "plugin:dialog|open", R"({"options":{"filters":[{"name":"A","extensions":[""]}]}})",
       "invalid args `options` for command `plugin:dialog|open`: field `filters`: entry 0: "
       "extension ``: expected letters and digits only"},
      {"main", "plugin:dialog|open", R"({"options":{"filters":{"name":"A"}}})",
       "invalid args `options` for command `plugin:dialog|open`: field `filters`: expected an "
       "array, found object"},
      {"main", "plugin:dialog|open", R"({"options":{"filters":[{"extensions":["mp3"]}]}})",
       "invalid args `options` for command `plugin:dialog|open`: field `filters`: entry 0: missing "
       "field `name`"},
      {"main", "plugin:dialog|open", R"({"options":{"title":"a","title":"b"}})",
       "invalid args `options` for command `plugin:dialog|open`: duplicate field `title`"},
      {"main", "plugin:dialog|open", R"({"options":"audio"})",
       "invalid args `options` for command `plugin:dialog|open`: expected an object, found string"},
      {"main", "plugin:dialog|save", "{}",
       "plugin:dialog|save not allowed: no permission granted to window `main`"},
      {"main", "plugin:dialog|message", "{}",
       "plugin:dialog|message not allowed: no permission granted to window `main`"},
      {"other", "plugin:dialog|open", "{}",
       "plugin:dialog|open not allowed: window `other` has no permissions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.args);
    RecordingHandlers handlers;
    Answers answers;
    requestCommand(c.window, c.operation, c.args, handlers, answers.sink());
    // A refusal answers at once and exactly once, even though an accepted dialog request waits for
    // the user.
    ASSERT_EQ(answers.replies.size(), 1U);
    EXPECT_FALSE(answers.replies[0].ok);
    EXPECT_EQ(answers.replies[0].error, c.expectedError);
    EXPECT_TRUE(handlers.ran.empty());
  }
}

}  // namespace
}  // namespace bonko
