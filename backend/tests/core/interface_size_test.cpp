/*
 * Runs tables of inputs through three functions: reading a stored percentage, testing whether a
 * percentage is offered, and growing a window by a percentage within the available height. A
 * failure prints the input that caused it. In the rows here, a text that is not exactly an offered
 * number reads as 100.
 */
#include "core/interface_size.h"

#include <gtest/gtest.h>

#include <string>

namespace bonko {
namespace {

struct StoredCase {
  std::optional<std::string_view> text;
  int percent;
};

TEST(InterfaceSize, StoredTextReadsAsOfferedSizeOrDesigned) {
  const StoredCase cases[] = {
      {std::nullopt, 100}, {"", 100},     {"100", 100},  {"125", 125},   {"150", 150},
      {"175", 175},        {"200", 200},  {"250", 100},  {"50", 100},    {"0", 100},
      {"-150", 100},       {"150 ", 100}, {" 150", 100}, {"150.0", 100}, {"1.5", 100},
      {"0150", 100},       {"big", 100},  {"1e2", 100},  {"150%", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? std::string(*c.text) : std::string("(missing)"));
    EXPECT_EQ(storedInterfaceSize(c.text), c.percent);
  }
}

TEST(InterfaceSize, OnlyTheOfferedSizesAreSizes) {
  for (int percent : kInterfaceSizes) EXPECT_TRUE(isInterfaceSize(percent)) << percent;
  for (int percent : {0, 99, 101, 120, 201, 300, -100}) {
    EXPECT_FALSE(isInterfaceSize(percent)) << percent;
  }
}

struct GrowCase {
  int percent;
  std::optional<int> availableHeight;
  int width;
  int height;
};

TEST(InterfaceSize, WindowGrowsWithTheSizeAndIsCutToTheScreen) {
  // Fractions are dropped: 350 at 125% is 437.5 and gives 437. Only the height is limited, so 200%
  // on a height of 768 keeps the width of 700, and an available height of 0 still leaves a height
  // of 1.
  const GrowCase cases[] = {
      {100, std::nullopt, 350, 500}, {125, std::nullopt, 437, 625},
      {150, 2000, 525, 750},         {175, 2000, 612, 875},
      {200, 1000, 700, 1000},        {200, 999, 700, 999},
      {200, 768, 700, 768},          {150, 720, 525, 720},
      {100, 480, 350, 480},          {200, 0, 700, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << "% on " << c.availableHeight.value_or(-1));
    const WindowSize grown = grownWindowSize({350, 500}, c.percent, c.availableHeight);
    EXPECT_EQ(grown.width, c.width);
    EXPECT_EQ(grown.height, c.height);
  }
}

}  // namespace
}  // namespace bonko
