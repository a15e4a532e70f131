#pragma once

#include <string>
#include <vector>

#include "core/tray_control.h"

namespace bonko {

class FakeTray final : public TrayControl {
 public:
  void setTooltip(std::string_view text) override { tooltips.emplace_back(text); }
  void setAttention(bool wanted) override { attention.push_back(wanted); }
  std::vector<std::string> tooltips;
  std::vector<bool> attention;
};

}  // namespace bonko
