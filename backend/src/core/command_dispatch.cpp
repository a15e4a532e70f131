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

using Route = CommandReply (*)(const StrictJson& args, CommandHandlers& handlers);

struct Operation {
  std::string_view name;
  Route route;
};

// Everything the page may call: the program's commands and the one shell facility
// it is granted (event subscription).
constexpr Operation kOperations[] = {
    {"play_sound",
     [](const StrictJson& args, CommandHandlers& h) {
       return withDecoded(decodePlaySoundArgs(args), [&](PlaySoundArgs a) {
         return fromError(h.playSound(std::move(a.name)));
       });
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
    {"get_idle_time",
     [](const StrictJson& args, CommandHandlers& h) {
       return withoutArgs("get_idle_time", args,
                          [&] { return CommandReply::success(h.idleSeconds()); });
     }},
    {"set_feature_config",
     [](const StrictJson& args, CommandHandlers& h) {
       return withDecoded(decodeFeatureConfigArgs(args), [&](FeatureConfig config) {
         h.setFeatureConfig(std::move(config));
         return CommandReply::success(nullptr);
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
};

const Operation* findOperation(std::string_view name) {
  for (const auto& operation : kOperations) {
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

}  // namespace

CommandReply dispatchCommand(std::string_view windowLabel, std::string_view operation,
                             std::string_view argsJson, CommandHandlers& handlers) {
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
  return target->route(std::get<StrictJson>(parsed), handlers);
}

}  // namespace bonko
