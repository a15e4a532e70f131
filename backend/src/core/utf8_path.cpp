#include "core/utf8_path.h"

#include <cstdint>
#include <optional>

namespace bonko {
namespace {

// The code point that starts at `i`, and how many bytes it takes; nullopt for a
// byte that starts no valid sequence (a stray continuation, an overlong form, a
// surrogate, a truncated tail).
struct Decoded {
  char32_t point;
  std::size_t length;
};
std::optional<Decoded> decodeAt(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t extra = 0;
  char32_t point = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    return Decoded{lead, 1};
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, point = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, point = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, point = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + extra >= text.size()) return std::nullopt;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    point = (point << 6) | (next & 0x3F);
  }
  if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return std::nullopt;
  }
  return Decoded{point, extra + 1};
}

void appendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out.push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (point >> 6)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

}  // namespace

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = decodeAt(text, i);
    if (!decoded) return false;
    i += decoded->length;
  }
  return true;
}

// A lone surrogate (Windows names may hold one) becomes U+FFFD.
std::string utf8FromWide(std::wstring_view wide) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    auto point = static_cast<char32_t>(wide[i]);
    if (point >= 0xD800 && point <= 0xDBFF && i + 1 < wide.size()) {
      const auto low = static_cast<char32_t>(wide[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if ((point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) point = kReplacement;
    appendUtf8(out, point);
  }
  return out;
}

#ifdef _WIN32
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Each byte that starts no valid sequence is one U+FFFD.
std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = decodeAt(text, i);
    out.push_back(decoded ? decoded->point : kReplacement);
    i += decoded ? decoded->length : 1;
  }
  return out;
}

}  // namespace

// Wide text, converted by hand: the C++ library's own UTF-8 conversions for paths
// are not dependable in every Windows tool chain.
std::filesystem::path pathFromUtf8(std::string_view text) {
  std::wstring wide;
  for (char32_t point : decodeUtf8(text)) {
    if (point < 0x10000) {
      wide.push_back(static_cast<wchar_t>(point));
    } else {
      point -= 0x10000;
      wide.push_back(static_cast<wchar_t>(0xD800 + (point >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + (point & 0x3FF)));
    }
  }
  return std::filesystem::path(wide);
}

std::string utf8FromPath(const std::filesystem::path& path) { return utf8FromWide(path.native()); }
#else
// Paths are bytes here; UTF-8 names are used as they are, malformed ones included,
// so a file whose name is not valid UTF-8 can still be named.
std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

std::string utf8FromPath(const std::filesystem::path& path) { return path.native(); }
#endif

}  // namespace bonko
