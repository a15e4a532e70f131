#pragma once

#include <filesystem>
#include <string>

#include "platform/autostart.h"

namespace bonko {

// The user's Run value (HKCU\...\CurrentVersion\Run), which Windows reads at
// log-on. The switch in the Settings app and in Task Manager does not touch it
// but keeps a value of its own under Explorer\StartupApproved\Run: an entry the
// user switched off there is off, although its Run value is still in place.
class RegistryAutostart final : public Autostart {
 public:
  struct Keys {
    std::wstring run;       // below HKEY_CURRENT_USER
    std::wstring approved;  // below HKEY_CURRENT_USER
  };
  static Keys sessionKeys();

  // `program` is what the Run value starts, in the tray.
  RegistryAutostart(Keys keys, std::wstring valueName, std::filesystem::path program);

  std::variant<bool, std::string> isEnabled() override;
  std::optional<std::string> setEnabled(bool enabled) override;

 private:
  Keys keys_;
  std::wstring valueName_;
  std::filesystem::path program_;
};

}  // namespace bonko
