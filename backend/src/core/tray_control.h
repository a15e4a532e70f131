#pragma once

#include <string_view>

namespace bonko {

// What the command bodies may ask of the tray icon once it exists.
class TrayControl {
 public:
  virtual ~TrayControl() = default;
  // Must be called on the main thread; failures are the implementation's to ignore.
  virtual void setTooltip(std::string_view text) = 0;
  // While on, the icon asks for the user's attention (a nag nobody has answered).
  virtual void setAttention(bool wanted) = 0;
};

}  // namespace bonko
