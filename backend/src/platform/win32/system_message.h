#pragma once

#include <windows.h>

#include <string>

namespace bonko {

// The system's own text for an error code (GetLastError, LSTATUS), in UTF-8.
std::string systemMessage(DWORD status);

}  // namespace bonko
