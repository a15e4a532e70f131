/*
 * Exercises the store's file format, its key rules, the choice between two generations on disk,
 * and the store object itself. The plain functions are tested first with strings and tables; the
 * fixture then runs a DurableStore over in-memory files, so a test can damage, block or compare
 * whole files. A store test seeds the files, calls open() and then write(), since open() settles
 * which generation the writes build on. Results are checked in three places: the stored files, the
 * values in memory and the log lines.
 */
#include "core/durable_store.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fakes/fake_store_files.h"

namespace bonko {
namespace {

const std::string kCurrent = "store.json";
const std::string kPrevious = "store.json.1";

TEST(StoreFileText, ReadsBackWhatItWrote) {
  // The values cover what a text format could mangle: nested JSON with its own quotes, non-ASCII
  // bytes, a newline, and an empty string, which must come back as a value and not as a missing
  // key.
  const StoreValues values{{"bonko_theme", "light"},
                           {"bonko_history", R"({"2027-01-02":{"nags":3}})"},
                           {"bonko_sound", "ünïcødé ✓ \"quoted\"\n"},
                           {"bonko_empty", ""}};
  EXPECT_EQ(readStoreFileText(storeFileText(values)), values);
  // An empty store reads back as an empty map, which differs from std::nullopt, the answer for a
  // damaged file.
  EXPECT_EQ(readStoreFileText(storeFileText({})), StoreValues{});
}

TEST(StoreFileText, AnythingButAWholeGoodFileIsDamaged) {
  const std::string good = storeFileText({{"bonko_idle_threshold", "10"}, {"bonko_theme", "dark"}});
  std::vector<std::string> damaged = {
      "",
      good.substr(0, good.size() - 1),  // torn last byte
      good.substr(0, good.size() / 2),
      good + "x",
      std::string(good.size(), '\0'),
      "{\"bonko_theme\":\"dark\"}\n",  // no header
  };
  // Each pass flips one bit in eight neighbouring bytes and keeps the length, so a size check
  // alone can't catch it. In the header layout used by withBody below, offset 3 falls in the
  // leading word, offset 20 runs from the checksum's last two digits into the size, and the last
  // offset hits the end of the body.
  for (std::size_t at : {std::size_t{3}, std::size_t{20}, good.size() - 8}) {
    std::string flipped = good;
    for (std::size_t i = at; i < at + 8 && i < flipped.size(); ++i) flipped[i] ^= 0x20;
    damaged.push_back(flipped);
  }
  // A header that agrees with a body the page never wrote.
  const auto withBody = [](const std::string& body) {
    // Eight hex digits and the terminating zero; %08x pads a small checksum so that the field
    // keeps its width.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(crc32(body)));
    return "bonko-store 1 " + std::string(crc) + " " + std::to_string(body.size()) + "\n" + body;
  };
  // Checksum and size fit in these four, so the refusal has to come from the content: an array at
  // the top, a key without the prefix, a number as a value, and the same key twice.
  damaged.push_back(withBody("[1,2]\n"));
  damaged.push_back(withBody(R"({"theme":"dark"})"));
  damaged.push_back(withBody(R"({"bonko_slaps":3})"));
  damaged.push_back(withBody(R"({"bonko_theme":"a","bonko_theme":"b"})"));
  for (const auto& text : damaged) {
    SCOPED_TRACE(text);
    EXPECT_EQ(readStoreFileText(text), std::nullopt);
  }
}

// These nine digits are the customary check input for CRC-32, and 0xCBF43926 is its published
// result.
TEST(StoreFileText, Crc32IsTheStandardOne) { EXPECT_EQ(crc32("123456789"), 0xCBF43926u); }

TEST(StoreKeys, OnlyThePagesKeysAreKept) {
  for (const char* key : {"bonko_theme", "bonko_history_damaged", "bonko_e2e_9"}) {
    EXPECT_TRUE(isStoreKey(key)) << key;
  }
  // Refused are the bare prefix, capitals, a hyphen, a space, and a prefix that isn't at the very
  // start.
  for (const char* key : {"", "bonko_", "theme", "Bonko_theme", "bonko_Theme", "bonko_a-b",
                          "bonko_a b", "xbonko_a"}) {
    EXPECT_FALSE(isStoreKey(key)) << key;
  }
  // The prefix takes 6 bytes, so this key is exactly kStoreKeyMaxBytes long and the next one is a
  // byte over.
  EXPECT_TRUE(isStoreKey("bonko_" + std::string(kStoreKeyMaxBytes - 6, 'a')));
  EXPECT_FALSE(isStoreKey("bonko_" + std::string(kStoreKeyMaxBytes - 5, 'a')));
}

TEST(DamagedName, NeverTakesANameInUse) {
  std::set<std::string> taken;
  // Captures the set by reference, so each new assignment to taken changes what the next
  // damagedName call sees.
  const auto isTaken = [&](const std::string& name) { return taken.contains(name); };
  EXPECT_EQ(damagedName(kCurrent, isTaken), "store.json.damaged");
  taken = {"store.json.damaged"};
  EXPECT_EQ(damagedName(kCurrent, isTaken), "store.json.damaged-2");
  // Numbering starts at 2 after the plain name and goes up to the first free one: with the plain
  // name, 2 and 3 taken, the result is 4.
  taken = {"store.json.damaged", "store.json.damaged-2", "store.json.damaged-3"};
  EXPECT_EQ(damagedName(kCurrent, isTaken), "store.json.damaged-4");
}

// One row of the table below: the two reads that go in, then the expected choice. values is
// std::nullopt when neither generation can be used.
struct ChoiceCase {
  const char* name;
  StoreFileRead current;
  StoreFileRead previous;
  std::optional<StoreValues> values;
  bool fromPrevious;
  bool currentDamaged;
  bool previousDamaged;
};

TEST(ChooseGeneration, TheNewestGoodGenerationWins) {
  using Kind = StoreFileRead::Kind;
  const StoreValues newer{{"bonko_theme", "light"}};
  const StoreValues older{{"bonko_theme", "dark"}};
  const StoreFileRead good{Kind::Read, storeFileText(newer), {}};
  const StoreFileRead goodOld{Kind::Read, storeFileText(older), {}};
  // The read itself succeeds and only the text is bad. That is what sets a damaged flag; a missing
  // or unreadable file leaves it false, even when the previous generation is used instead.
  const StoreFileRead torn{Kind::Read, storeFileText(newer).substr(0, 20), {}};
  const StoreFileRead missing{};
  const StoreFileRead unreadable{Kind::Unreadable, {}, "Permission denied"};
  // A good current file settles the choice, so a torn previous one beside it isn't reported as
  // damaged. It is reported in "both torn", where the previous file had to be considered too.
  const ChoiceCase cases[] = {
      {"both good", good, goodOld, newer, false, false, false},
      {"current good, previous torn", good, torn, newer, false, false, false},
      {"current torn", torn, goodOld, older, true, true, false},
      {"current missing", missing, goodOld, older, true, false, false},
      {"current unreadable", unreadable, goodOld, older, true, false, false},
      {"both torn", torn, torn, std::nullopt, false, true, true},
      {"first start", missing, missing, std::nullopt, false, false, false},
      {"current torn, no previous", torn, missing, std::nullopt, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto choice = chooseGeneration(c.current, c.previous);
    EXPECT_EQ(choice.values, c.values);
    EXPECT_EQ(choice.fromPrevious, c.fromPrevious);
    EXPECT_EQ(choice.currentDamaged, c.currentDamaged);
    EXPECT_EQ(choice.previousDamaged, c.previousDamaged);
  }
}

class DurableStoreTest : public ::testing::Test {
 protected:
  // files and lines are declared before store because store works on the one and its log callback
  // appends to the other: members are built in this order and destroyed in reverse.
  FakeStoreFiles files;
  std::vector<std::string> lines;
  DurableStore store{files, [this](const std::string& line) { lines.push_back(line); }};

  StoreValues onDisk(const std::string& name) {
    // Reads the fake's map directly, past any simulated read error. at() throws when the file
    // doesn't exist, which fails the test.
    auto values = readStoreFileText(files.files.at(name));
    EXPECT_TRUE(values.has_value()) << name;
    return values.value_or(StoreValues{});
  }
};

TEST_F(DurableStoreTest, AFirstStartFindsNothingAndAWriteKeepsEveryValue) {
  store.open();
  EXPECT_FALSE(store.found());
  EXPECT_TRUE(lines.empty());
  ASSERT_EQ(store.write({{"bonko_theme", "light"}, {"bonko_slaps", "2"}}), std::nullopt);
  // Changes are merged into what is stored: bonko_theme isn't named here and stays, while
  // bonko_slaps goes from 2 to 3. std::nullopt as the result means success.
  ASSERT_EQ(store.write({{"bonko_slaps", "3"}, {"bonko_paused_until", "1800000000000"}}),
            std::nullopt);
  // std::nullopt as a value removes the key.
  ASSERT_EQ(store.write({{"bonko_paused_until", std::nullopt}}), std::nullopt);
  const StoreValues expected{{"bonko_theme", "light"}, {"bonko_slaps", "3"}};
  EXPECT_EQ(onDisk(kCurrent), expected);
  EXPECT_EQ(store.values(), expected);
  // The generation before the last write.
  EXPECT_EQ(onDisk(kPrevious).at("bonko_paused_until"), "1800000000000");
  EXPECT_FALSE(store.isFailing());
}

TEST_F(DurableStoreTest, ADamagedCurrentFileIsKeptAsideAndThePreviousOneUsed) {
  files.files[kCurrent] = storeFileText({{"bonko_theme", "light"}}).substr(0, 30);
  files.files[kPrevious] = storeFileText({{"bonko_theme", "dark"}, {"bonko_slaps", "9"}});
  // Takes the first name for damaged copies, so the torn file has to move to the one ending in 2.
  files.files["store.json.damaged"] = "an older damaged copy";
  const std::string torn = files.files[kCurrent];
  store.open();
  EXPECT_TRUE(store.found());
  EXPECT_EQ(store.values().at("bonko_slaps"), "9");
  EXPECT_EQ(files.files.at("store.json.damaged"), "an older damaged copy");
  EXPECT_EQ(files.files.at("store.json.damaged-2"), torn);
  EXPECT_FALSE(files.files.contains(kCurrent));
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0], "store.json is damaged: kept as store.json.damaged-2");
  EXPECT_EQ(lines[1],
            "Starting from the previous generation store.json.1 (the current one was damaged)");

  // The next write leaves the good previous generation as it was.
  ASSERT_EQ(store.write({{"bonko_theme", "light"}}), std::nullopt);
  // The torn file was moved aside by open(), so the write has no current generation to push down
  // over the only good copy.
  EXPECT_EQ(onDisk(kPrevious).at("bonko_theme"), "dark");
  // The value 9 comes from the previous generation, with the new theme merged over it.
  EXPECT_EQ(onDisk(kCurrent), (StoreValues{{"bonko_theme", "light"}, {"bonko_slaps", "9"}}));
}

TEST_F(DurableStoreTest, WithBothGenerationsDamagedBothAreKeptAndThePageHandsItsCopyOver) {
  files.files[kCurrent] = "garbage";
  files.files[kPrevious] = "more garbage";
  store.open();
  EXPECT_FALSE(store.found());
  EXPECT_EQ(files.files.at("store.json.damaged"), "garbage");
  EXPECT_EQ(files.files.at("store.json.1.damaged"), "more garbage");
  EXPECT_EQ(lines.back(),
            "No good generation of store.json is left: starting from the page's copy");
}

TEST_F(DurableStoreTest, AFailedWriteHarmsNoFileKeepsTheValuesAndLogsOncePerEpisode) {
  files.files[kCurrent] = storeFileText({{"bonko_idle_threshold", "10"}});
  files.files[kPrevious] = storeFileText({{"bonko_idle_threshold", "20"}});
  // A copy of all files, so the comparison below also notices a stray or renamed one.
  const auto before = files.files;
  store.open();
  files.failReplace = "cannot write store.json.new: No space left on device";
  EXPECT_TRUE(store.write({{"bonko_theme", "light"}}).has_value());
  EXPECT_TRUE(store.write({{"bonko_nags_total", "4"}}).has_value());
  EXPECT_TRUE(store.isFailing());
  EXPECT_EQ(files.files, before);
  // Two writes failed, but the second belongs to the same episode and adds no line.
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0],
            "Cannot write store.json: cannot write store.json.new: No space left on device; the "
            "values are kept in memory and written with the next change");

  files.failReplace.reset();
  // An empty change still writes out what the failed writes left in memory, here the theme and the
  // nag count. The threshold is 10, from the current file, not 20 from the previous one.
  ASSERT_EQ(store.write({}), std::nullopt);
  EXPECT_FALSE(store.isFailing());
  EXPECT_EQ(onDisk(kCurrent), (StoreValues{{"bonko_idle_threshold", "10"},
                                           {"bonko_theme", "light"},
                                           {"bonko_nags_total", "4"}}));
  EXPECT_EQ(lines.back(), "store.json is written again");
}

TEST_F(DurableStoreTest, ARefusedWriteChangesNothing) {
  store.open();
  ASSERT_EQ(store.write({{"bonko_theme", "dark"}}), std::nullopt);
  const auto before = files.files;
  // One bad key refuses the whole call, so the valid bonko_slaps beside it isn't stored either.
  EXPECT_TRUE(store.write({{"bonko_slaps", "1"}, {"theme", "x"}}).has_value());
  EXPECT_TRUE(store.write({{"bonko_history", std::string(kStoreValueMaxBytes + 1, 'x')}}));
  StoreChanges tooMany;
  // These keys alone would just fit; with the bonko_theme already stored the total is one over
  // kStoreMaxKeys.
  for (std::size_t i = 0; i < kStoreMaxKeys; ++i) tooMany["bonko_k" + std::to_string(i)] = "v";
  EXPECT_TRUE(store.write(tooMany).has_value());
  EXPECT_EQ(files.files, before);
  EXPECT_EQ(store.values(), (StoreValues{{"bonko_theme", "dark"}}));
  // A refusal is about the input, not the disk, so it doesn't count as failing.
  EXPECT_FALSE(store.isFailing());
}

TEST_F(DurableStoreTest, AnUnreadableFileIsNeverWrittenOverInThatRun) {
  files.files[kCurrent] = storeFileText({{"bonko_idle_threshold", "10"}});
  files.unreadable = {kCurrent};
  store.open();
  EXPECT_FALSE(store.found());
  ASSERT_TRUE(store.readError().has_value());
  EXPECT_TRUE(store.isFailing());
  EXPECT_EQ(lines.at(0),
            "Cannot read store.json: Permission denied; it is not written over in this run");
  // Whatever the page sends (its defaults, perhaps), even once the file reads again.
  EXPECT_TRUE(store.write({{"bonko_idle_threshold", "180"}}).has_value());
  // Being readable again doesn't lift the block: the file's contents were never loaded, and a
  // write now would replace the stored threshold of 10 with values that lack it.
  files.unreadable.clear();
  EXPECT_TRUE(store.write({{"bonko_slaps", "1"}}).has_value());
  EXPECT_TRUE(store.isFailing());
  EXPECT_EQ(files.replacements, 0);
  EXPECT_EQ(onDisk(kCurrent), (StoreValues{{"bonko_idle_threshold", "10"}}));
}

}  // namespace
}  // namespace bonko
