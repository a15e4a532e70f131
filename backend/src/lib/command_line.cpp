#include "lib/command_line.h"

#include <optional>

#include "core/autostart_entry.h"

namespace bonko {
namespace {

using Kind = RemoteCommand::Kind;

constexpr std::string_view kAcceptedForms =
    "use --pause 90s|30m|2h|tomorrow, --resume, --show, --quit, --status, --minimized, "
    "--verbose, --help or --version";

constexpr std::string_view kHelp =
    "Usage: bonko [--minimized] [--verbose]\n"
    "       bonko --pause LENGTH | --resume | --show | --quit | --status\n"
    "\n"
    "Starts Bonko, or passes one command to the Bonko already running and exits.\n"
    "\n"
    "  --minimized       start in the tray, without showing the window\n"
    "  --verbose         also write Bonko's debug and info lines to the log, which\n"
    "                    otherwise keeps warnings and errors (QT_LOGGING_RULES,\n"
    "                    e.g. \"bonko.*.debug=true\", chooses more finely)\n"
    "  --pause LENGTH    pause the idle alarm for 90s, 30m, 2h (up to 168h),\n"
    "                    or until tomorrow 06:00 with \"tomorrow\"\n"
    "  --resume          end a pause\n"
    "  --show            bring the window forward\n"
    "  --quit            quit Bonko, as its tray menu's Quit does\n"
    "  --status          print one line of JSON: paused, pausedUntil, idleSeconds,\n"
    "                    nagsToday, storage, quiet (why Bonko keeps quiet, or null)\n"
    "  --help, --version print this or the version, and exit\n"
    "\n"
    "The log: $XDG_STATE_HOME/bonko/bonko.log (~/.local/state/bonko/), on\n"
    "Windows %LOCALAPPDATA%\\bonko\\bonko.log; one previous file kept as bonko.log.1.\n"
    "\n"
    "Exit status: 0 done, 1 Bonko is not running (or did not answer),\n"
    "2 bad arguments.\n";

PrintAndExit usageError(const std::string& what) {
  return {"bonko: " + what + "; " + std::string(kAcceptedForms) + "\n", true, kExitBadArguments};
}

std::optional<Kind> plainCommand(std::string_view option) {
  if (option == "--resume") return Kind::Resume;
  if (option == "--show") return Kind::Show;
  if (option == "--quit") return Kind::Quit;
  if (option == "--status") return Kind::Status;
  return std::nullopt;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> args, std::string_view version) {
  bool startInTray = false;
  bool verbose = false;
  bool printVersion = false;
  std::optional<RemoteCommand> command;
  std::string commandOption;

  auto take = [&](RemoteCommand parsed, std::string_view option) -> std::optional<PrintAndExit> {
    if (command) {
      return usageError("one command at a time, not " + commandOption + " and " +
                        std::string(option));
    }
    command = parsed;
    commandOption = option;
    return std::nullopt;
  };

  // Help answers whatever else is on the line: it is what one asks for when lost.
  for (const std::string_view arg : args) {
    if (arg == "--help") return PrintAndExit{std::string(kHelp)};
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!arg.starts_with("--")) continue;
    if (arg == "--version") {
      printVersion = true;
    } else if (arg == kAutostartArgument) {
      startInTray = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (auto kind = plainCommand(arg)) {
      if (auto error = take(RemoteCommand{*kind}, arg)) return *error;
    } else if (arg == "--pause" || arg.starts_with("--pause=")) {
      std::optional<std::string_view> length;
      if (arg != "--pause") {
        length = arg.substr(std::string_view("--pause=").size());
      } else if (i + 1 < args.size()) {
        length = args[++i];
      }
      if (!length) return usageError("--pause needs a length");
      auto pause = parsePauseLength(*length);
      if (!pause) {
        return usageError("--pause takes 1s to 168h as 90s, 30m or 2h, or \"tomorrow\", not \"" +
                          std::string(*length) + "\"");
      }
      if (auto error = take(*pause, "--pause")) return *error;
    } else {
      return usageError("unknown option \"" + std::string(arg) + "\"");
    }
  }
  if (printVersion) return PrintAndExit{"Bonko " + std::string(version) + "\n"};
  if (command && startInTray) {
    return usageError(std::string(kAutostartArgument) + " starts Bonko and cannot go with " +
                      commandOption);
  }
  if (command && verbose) {
    return usageError("--verbose starts Bonko and cannot go with " + commandOption);
  }
  if (command) return SendToRunning{*command};
  return StartProgram{startInTray, verbose};
}

}  // namespace bonko
