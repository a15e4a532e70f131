#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace bonko {

// Names cross the bridge as UTF-8. A path built from a plain std::string would be
// read in the ANSI code page on Windows, so these convert explicitly. There,
// malformed UTF-8 becomes U+FFFD: such a name then simply matches no file.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

// Whether `text` is well-formed UTF-8: no overlong forms, surrogates or truncated
// sequences.
bool isUtf8(std::string_view text);

// UTF-16 text (UTF-32 where wchar_t is 32 bits) as UTF-8.
std::string utf8FromWide(std::wstring_view wide);

}  // namespace bonko
