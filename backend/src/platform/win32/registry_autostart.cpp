#include "platform/win32/registry_autostart.h"

#include <windows.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "core/autostart_entry.h"
#include "core/utf8_path.h"
#include "platform/win32/system_message.h"

namespace bonko {
namespace {

std::string failure(const char* what, LSTATUS status) {
  return std::string(what) + ": " + systemMessage(static_cast<DWORD>(status));
}

}  // namespace

RegistryAutostart::Keys RegistryAutostart::sessionKeys() {
  return {LR"(Software\Microsoft\Windows\CurrentVersion\Run)",
          LR"(Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run)"};
}

RegistryAutostart::RegistryAutostart(Keys keys, std::wstring valueName,
                                     std::filesystem::path program)
    : keys_(std::move(keys)), valueName_(std::move(valueName)), program_(std::move(program)) {}

std::variant<bool, std::string> RegistryAutostart::isEnabled() {
  DWORD size = 0;
  LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, keys_.run.c_str(), valueName_.c_str(),
                                RRF_RT_ANY, nullptr, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) return failure("reading the Run key", status);

  std::vector<std::uint8_t> approved(64);
  DWORD approvedSize = static_cast<DWORD>(approved.size());
  status = RegGetValueW(HKEY_CURRENT_USER, keys_.approved.c_str(), valueName_.c_str(),
                        RRF_RT_REG_BINARY, nullptr, approved.data(), &approvedSize);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) return failure("reading StartupApproved", status);
  approved.resize(approvedSize);
  return startupApprovedAllows(approved);
}

std::optional<std::string> RegistryAutostart::setEnabled(bool enabled) {
  if (enabled) {
    auto command = runKeyCommand(program_.native());
    if (auto* refusal = std::get_if<std::string>(&command)) return std::move(*refusal);
    const std::wstring& run = std::get<std::wstring>(command);
    const auto bytes = static_cast<DWORD>((run.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, keys_.run.c_str(), valueName_.c_str(),
                                           REG_SZ, run.c_str(), bytes);
    if (status != ERROR_SUCCESS) return failure("writing the Run key", status);
  } else {
    const LSTATUS status =
        RegDeleteKeyValueW(HKEY_CURRENT_USER, keys_.run.c_str(), valueName_.c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
      return failure("removing the Run value", status);
    }
  }
  // A switch-off the user made in Task Manager would otherwise outlive a switch
  // turned on here; with no value left, Windows runs whatever the Run key holds.
  const LSTATUS status =
      RegDeleteKeyValueW(HKEY_CURRENT_USER, keys_.approved.c_str(), valueName_.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    return failure("clearing StartupApproved", status);
  }
  return std::nullopt;
}

}  // namespace bonko
