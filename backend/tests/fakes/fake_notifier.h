#pragma once

#include <string>
#include <vector>

#include "core/desktop_notifier.h"

namespace bonko {

// Records what the desktop was asked to show: "show <body>" or "withdraw".
class FakeNotifier final : public DesktopNotifier {
 public:
  void show(const AlertText& text) override { calls.push_back("show " + text.body); }
  void withdraw() override { calls.emplace_back("withdraw"); }
  std::vector<std::string> calls;
};

}  // namespace bonko
