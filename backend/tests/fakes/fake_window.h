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
  void setInterfaceSize(int percent) override {
    requests.push_back("size " + std::to_string(percent));
  }
  void setAttention(bool wanted) override {
    requests.push_back(wanted ? "attention" : "no attention");
  }

  std::vector<std::string> requests;
};

}  // namespace bonko
