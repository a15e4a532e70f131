#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/command_args.h"

namespace bonko {

// The native file dialogs the page may open, modal to its window.
class FileDialogs {
 public:
  using Chosen = std::function<void(std::optional<std::string> path)>;

  virtual ~FileDialogs() = default;

  // Shows the open-file dialog and returns at once. `chosen` runs later, on the
  // main thread, with the full path or nullopt when the user cancelled. When no
  // dialog can be shown, the error is returned and `chosen` never runs.
  virtual std::optional<std::string> chooseFile(const OpenDialogArgs& args, Chosen chosen) = 0;
};

}  // namespace bonko
