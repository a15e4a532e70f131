#include "core/name_filter.h"

#include <algorithm>
#include <cctype>

namespace bonko {
namespace {

std::string withCase(std::string text, int (*convert)(int)) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [convert](unsigned char c) { return static_cast<char>(convert(c)); });
  return text;
}

}  // namespace

std::string nameFilter(const FileFilter& filter) {
  std::string patterns;
  auto add = [&patterns](const std::string& extension) {
    if (!patterns.empty()) patterns += ' ';
    patterns += "*." + extension;
  };
  for (const std::string& extension : filter.extensions) {
    const std::string lower = withCase(extension, ::tolower);
    const std::string upper = withCase(extension, ::toupper);
    add(lower);
    if (upper != lower) add(upper);
  }
  return filter.name + " (" + patterns + ")";
}

}  // namespace bonko
