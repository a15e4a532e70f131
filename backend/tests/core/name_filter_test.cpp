#include "core/name_filter.h"

#include <gtest/gtest.h>

namespace bonko {
namespace {

TEST(NameFilter, ListsEachExtensionInBothCases) {
  const struct {
    FileFilter filter;
    const char* expected;
  } cases[] = {
      {{"Audio", {"mp3", "wav", "m4a"}}, "Audio (*.mp3 *.MP3 *.wav *.WAV *.m4a *.M4A)"},
      {{"Audio", {"MP3"}}, "Audio (*.mp3 *.MP3)"},
      {{"Numbers", {"123"}}, "Numbers (*.123)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nameFilter(c.filter), c.expected);
  }
}

}  // namespace
}  // namespace bonko
