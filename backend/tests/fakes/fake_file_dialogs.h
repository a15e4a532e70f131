#pragma once

#include <deque>
#include <vector>

#include "core/file_dialogs.h"

namespace bonko {

// Keeps each request's callback so a test can play the user: pick a file,
// cancel, or never answer.
class FakeFileDialogs final : public FileDialogs {
 public:
  std::optional<std::string> chooseFile(const OpenDialogArgs& args, Chosen chosen) override {
    requests.push_back(args);
    if (refusal) return refusal;
    pending.push_back(std::move(chosen));
    return std::nullopt;
  }

  void answer(std::optional<std::string> path) {
    Chosen chosen = std::move(pending.front());
    pending.pop_front();
    chosen(std::move(path));
  }

  std::optional<std::string> refusal;
  std::vector<OpenDialogArgs> requests;
  std::deque<Chosen> pending;
};

}  // namespace bonko
