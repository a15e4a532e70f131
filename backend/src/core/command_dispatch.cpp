#include "core/command_dispatch.h"

#include <variant>

#include "core/command_args.h"
#include "core/strict_json.h"

namespace bonko {
namespace {

constexpr std::string_view kShellOperationPrefix = "plugin:";

CommandReply fromError(const std::optional<std::string>& error) {
  return error ? CommandReply::failure(*error) : CommandReply::success(nullptr);
}

template <class T, class Body>
CommandReply withDecoded(Decoded<T> decoded, Body&& body) {
  if (auto* err = std::get_if<ArgsError>(&decoded)) return CommandReply::failure(err->message);
  return body(std::move(std::get<T>(decoded)));
}

template <class Body>
CommandReply withoutArgs(std::string_view command, const StrictJson& args, Body&& body) {
  if (auto err = requireArgsObject(command, args)) return CommandReply::failure(err->message);
  return body();
}

nlohmann::json idleReadingJson(const IdleReading& reading) {
  const auto word = quietReasonWord(reading.quiet.reason);
  return nlohmann::json{
      {"idleSeconds", reading.idleSeconds},
      {"quiet", word.empty() ? nlohmann::json(nullptr) : nlohmann::json(word)},
      {"quietUntil", reading.quiet.quietUntil.empty() ? nlohmann::json(nullptr)
                                                      : nlohmann::json(reading.quiet.quietUntil)},
      {"nagsHeld", reading.quiet.nagsHeld},
  };
}

using Route = CommandReply (*)(const StrictJson& args, CommandHandlers& handlers);
using DeferredRoute = void (*)(const StrictJson& args, CommandHandlers& handlers, ReplySink done);

// An operation answers at once through `route`, or later through `deferred`
// when it waits on the user or on a file system.
struct Operation {
  std::string_view name;
  Route route = nullptr;
  DeferredRoute deferred = nullptr;
};

// Everything the page may call: the program's commands and the shell facilities
// it is granted (event subscription, the open-file dialog, start at log-in).
constexpr Operation kOperations[] = {
    {"play_sound", nullptr,
     [](const StrictJson& args, CommandHandlers& h, ReplySink done) {
       auto decoded = decodePlaySoundArgs(args);
       if (auto* err = std::get_if<ArgsError>(&decoded)) {
         done(CommandReply::failure(err->message));
         return;
       }
       PlaySoundArgs a = std::get<PlaySoundArgs>(std::move(decoded));
       // Told as it is asked for, on this thread: the answer may come from another.
       if (a.nag) {
         if (auto refusal = h.nagPlayed()) {
           done(CommandReply::failure(*refusal));
           return;
         }
       }
       h.playSound(std::move(a.name), std::move(done));
     }},
    {"stop_sound",
     [](const StrictJson& args, CommandHandlers& h) {
       return withoutArgs("stop_sound", args, [&] { return fromError(h.stopSound()); });
     }},
    {"show_main_window",
     [](const StrictJson& args, CommandHandlers& h) {
       return withoutArgs("show_main_window", args, [&] {
         h.showMainWindow();
         return CommandReply::success(nullptr);
       });
     }},
    {"set_interface_size",
     [](const StrictJson& args, CommandHandlers& h) {
       return withDecoded(decodeInterfaceSizeArgs(args), [&](InterfaceSizeArgs a) {
         h.setInterfaceSize(a.percent);
         return CommandReply::success(nullptr);
       });
     }},
    {"get_idle_time",
     [](const StrictJson& args, CommandHandlers& h) {
       return withoutArgs("get_idle_time", args,
                          [&] { return CommandReply::success(idleReadingJson(h.idleTime())); });
     }},
    {"set_feature_config",
     [](const StrictJson& args, CommandHandlers& h) {
       return withDecoded(decodeFeatureConfigArgs(args), [&](FeatureConfig config) {
         h.setFeatureConfig(std::move(config));
         return CommandReply::success(nullptr);
       });
     }},
    {"report_status",
     [](const StrictJson& args, CommandHandlers& h) {
       return withDecoded(decodePageStatusArgs(args), [&](PageStatus status) {
         h.reportStatus(status);
         return CommandReply::success(nullptr);
       });
     }},
    {"desktop_preferences",
     [](const StrictJson& args, CommandHandlers& h) {
       return withoutArgs("desktop_preferences", args, [&] {
         const DesktopPreferences preferences = h.desktopPreferences();
         return CommandReply::success(nlohmann::json{{"visualAlert", preferences.visualAlert}});
       });
     }},
    {"load_store",
     [](const StrictJson& args, CommandHandlers& h) {
       return withoutArgs("load_store", args, [&] {
         auto load = h.loadStore();
         if (auto* error = std::get_if<std::string>(&load)) return CommandReply::failure(*error);
         const auto& [found, values] = std::get<StoreLoad>(load);
         return CommandReply::success(nlohmann::json{{"found", found}, {"values", values}});
       });
     }},
    {"store_values",
     [](const StrictJson& args, CommandHandlers& h) {
       return withDecoded(decodeStoreValuesArgs(args), [&](const StoreChanges& changes) {
         return fromError(h.storeValues(changes));
       });
     }},
    {"plugin:event|listen",
     [](const StrictJson& args, CommandHandlers& h) {
       return withDecoded(decodeListenArgs(args),
                          [&](ListenArgs a) { return CommandReply::success(h.listen(a.event)); });
     }},
    {"plugin:event|unlisten",
     [](const StrictJson& args, CommandHandlers& h) {
       return withDecoded(decodeUnlistenArgs(args), [&](UnlistenArgs a) {
         h.unlisten(a.event, a.id);
         return CommandReply::success(nullptr);
       });
     }},
    {"plugin:autostart|is_enabled",
     [](const StrictJson& args, CommandHandlers& h) {
       return withoutArgs("plugin:autostart|is_enabled", args, [&] {
         auto state = h.autostartEnabled();
         if (auto* error = std::get_if<std::string>(&state)) return CommandReply::failure(*error);
         return CommandReply::success(std::get<bool>(state));
       });
     }},
    {"plugin:autostart|enable",
     [](const StrictJson& args, CommandHandlers& h) {
       return withoutArgs("plugin:autostart|enable", args,
                          [&] { return fromError(h.setAutostart(true)); });
     }},
    {"plugin:autostart|disable",
     [](const StrictJson& args, CommandHandlers& h) {
       return withoutArgs("plugin:autostart|disable", args,
                          [&] { return fromError(h.setAutostart(false)); });
     }},
    {"plugin:dialog|open", nullptr,
     [](const StrictJson& args, CommandHandlers& h, ReplySink done) {
       auto decoded = decodeOpenDialogArgs(args);
       if (auto* err = std::get_if<ArgsError>(&decoded)) {
         done(CommandReply::failure(err->message));
         return;
       }
       h.openFileDialog(std::get<OpenDialogArgs>(std::move(decoded)), std::move(done));
     }},
};

const Operation* findOperation(std::string_view name) {
  for (const auto& operation : kOperations) {
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

struct Routed {
  const Operation* operation;
  StrictJson args;
};

// Permission, lookup and argument syntax: everything checked before any handler.
std::variant<Routed, CommandReply> route(std::string_view windowLabel, std::string_view operation,
                                         std::string_view argsJson) {
  const std::string op(operation);
  if (windowLabel != kMainWindowLabel) {
    return CommandReply::failure(op + " not allowed: window `" + std::string(windowLabel) +
                                 "` has no permissions");
  }

  const Operation* target = findOperation(operation);
  if (!target) {
    if (operation.starts_with(kShellOperationPrefix)) {
      return CommandReply::failure(op + " not allowed: no permission granted to window `main`");
    }
    return CommandReply::failure("command " + op + " not found");
  }

  auto parsed = parseStrictJson(argsJson.empty() ? std::string_view("{}") : argsJson);
  if (auto* err = std::get_if<JsonSyntaxError>(&parsed)) {
    return CommandReply::failure("invalid args for command `" + op + "`: " + err->message);
  }
  return Routed{target, std::move(std::get<StrictJson>(parsed))};
}

}  // namespace

CommandReply dispatchCommand(std::string_view windowLabel, std::string_view operation,
                             std::string_view argsJson, CommandHandlers& handlers) {
  auto routed = route(windowLabel, operation, argsJson);
  if (auto* early = std::get_if<CommandReply>(&routed)) return std::move(*early);
  const auto& [target, args] = std::get<Routed>(routed);
  if (!target->route) {
    return CommandReply::failure(std::string(operation) +
                                 " answers later: send it as a request, not a call");
  }
  return target->route(args, handlers);
}

void requestCommand(std::string_view windowLabel, std::string_view operation,
                    std::string_view argsJson, CommandHandlers& handlers, ReplySink done) {
  auto routed = route(windowLabel, operation, argsJson);
  if (auto* early = std::get_if<CommandReply>(&routed)) {
    done(std::move(*early));
    return;
  }
  const auto& [target, args] = std::get<Routed>(routed);
  if (target->deferred) {
    target->deferred(args, handlers, std::move(done));
  } else {
    done(target->route(args, handlers));
  }
}

}  // namespace bonko
