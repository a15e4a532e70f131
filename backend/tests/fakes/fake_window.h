#pragma once

#include <string>
#include <vector>

#include "core/window_control.h"

namespace bonko {

class FakeWindow final : public WindowControl {
 public:
  void show() override { requests.push_back("show"); }
  void unminimize() override { requests.push_back("unminimize"); }
  void focus() override { requests.push_back("focus"); }

  std::vector<std::string> requests;
};

}  // namespace bonko
