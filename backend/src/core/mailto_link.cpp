/*
 * Rebuilds a link from its address part and the query fields on a short list of names; a field not
 * on the list is dropped. The fragment is cut first, then the query is walked from one & to the
 * next.
 */
#include "core/mailto_link.h"

#include <algorithm>
#include <array>
#include <optional>

namespace bonko {
namespace {

constexpr std::array<std::string_view, 4> kMessageFields = {"subject", "body", "cc", "bcc"};

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Decoded and in lower case; a broken escape is kept as it is, and then names
// no field.
std::string fieldName(std::string_view encoded) {
  std::string name;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    char c = encoded[i];
    if (c == '%' && i + 2 < encoded.size()) {
      const auto high = hexDigit(encoded[i + 1]);
      const auto low = hexDigit(encoded[i + 2]);
      if (high && low) {
        // "%61" gives 6 * 16 + 1 = 97, an 'a'. Decoding happens once: "%2561" becomes "%61", which
        // names no field.
        c = static_cast<char>(*high * 16 + *low);
        i += 2;
      }
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    name += c;
  }
  return name;
}

}  // namespace

std::string mailtoWithMessageFieldsOnly(std::string_view link) {
  link = link.substr(0, link.find('#'));
  const std::size_t queryAt = link.find('?');
  std::string kept(link.substr(0, queryAt));
  if (queryAt == std::string_view::npos) return kept;
  std::string_view query = link.substr(queryAt + 1);
  // Becomes & after the first field kept, so "?attach=x&cc=y" turns into "?cc=y", and no ? is left
  // when nothing is kept.
  char separator = '?';
  for (;;) {
    const std::size_t end = query.find('&');
    const std::string_view field = query.substr(0, end);
    const std::size_t equals = field.find('=');
    if (equals != std::string_view::npos) {
      const std::string name = fieldName(field.substr(0, equals));
      if (std::find(kMessageFields.begin(), kMessageFields.end(), name) != kMessageFields.end()) {
        kept += separator;
        kept += name;
        // The value is copied still encoded, so a "%26" in it does not become a separator.
        kept += field.substr(equals);
        separator = '&';
      }
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return kept;
}

}  // namespace bonko
