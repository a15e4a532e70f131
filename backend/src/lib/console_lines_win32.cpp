#include <windows.h>

#include <QStandardPaths>
#include <cstdlib>
#include <string>

#include "core/utf8_path.h"
#include "lib/console_lines.h"

namespace bonko {
namespace {

std::wstring wide(const std::string& utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                        length);
  }
  return text;
}

}  // namespace

// A program started from the Start menu or at log-on has no standard error to
// show, so a start that fails says why in a message box too, and to a debugger
// or DebugView through the debug output.
void fatal(const std::string& message) {
  printLine(message);
  const std::wstring text = wide(message);
  OutputDebugStringW((L"Bonko: " + text + L"\n").c_str());
  MessageBoxW(nullptr, (L"Bonko could not start:\n\n" + text).c_str(), L"Bonko",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  std::_Exit(kStartFailureExitCode);
}

// %LOCALAPPDATA%\bonko, beside the page's profile.
std::filesystem::path logFilePath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  if (folder.isEmpty()) return {};
  return pathFromUtf8(folder.toStdString()) / "bonko.log";
}

}  // namespace bonko
