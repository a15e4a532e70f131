// The store's files on the real file system of the platform being built (POSIX
// calls on Linux, Win32's under Wine or on Windows), through the same factory the
// program uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/durable_store.h"
#include "platform/platform.h"
#include "scratch_folder.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so each one starts with its own root, a folder
// that does not exist yet and a fresh set of files.
class StoreFilesTest : public ::testing::Test {
 protected:
  // The error_code form keeps a failed removal from throwing, so clearing up cannot fail a test
  // that has passed.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // Binary mode keeps line endings as they are on disk. A file that cannot be opened gives an
  // empty string, the same as an empty file, so absence has to be checked through names() or
  // exists().
  std::string contents(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void put(const std::string& name, const std::string& text) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << text;
  }
  // Directory order is unspecified, hence the sort before comparing. Everything in the folder is
  // listed, so a temporary file left behind fails an exact comparison. Throws if the folder is not
  // there.
  std::vector<std::string> names() {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // Order matters for these three: members are initialised as declared, and folder is built from
  // root, files from folder.
  fs::path root = scratchFolder("bonko-store-");
  // Not made yet: the first write makes it.
  fs::path folder = root / "data" / "bonko";
  std::unique_ptr<StoreFiles> files = makeStoreFiles(folder);
};

TEST_F(StoreFilesTest, ReplacingKeepsThePreviousTextAndLeavesNothingElse) {
  EXPECT_EQ(files->read("store.json", 1024).kind, StoreFileRead::Kind::Missing);
  ASSERT_EQ(files->replace("store.json", "first", "store.json.1"), std::nullopt);
  // The first replacement had no earlier text to keep, so there is no store.json.1 yet.
  EXPECT_EQ(names(), (std::vector<std::string>{"store.json"}));
  ASSERT_EQ(files->replace("store.json", "second", "store.json.1"), std::nullopt);
  ASSERT_EQ(files->replace("store.json", "third", "store.json.1"), std::nullopt);
  // Only one earlier generation stays: the third write moves "second" into store.json.1, and
  // "first" is gone.
  EXPECT_EQ(names(), (std::vector<std::string>{"store.json", "store.json.1"}));
  EXPECT_EQ(contents("store.json"), "third");
  EXPECT_EQ(contents("store.json.1"), "second");

  const auto read = files->read("store.json", 1024);
  EXPECT_EQ(read.kind, StoreFileRead::Kind::Read);
  EXPECT_EQ(read.bytes, "third");
  // A limit below the file's size cuts the text, here five bytes to three, and is not reported as
  // Missing.
  EXPECT_EQ(files->read("store.json", 3).bytes, "thi");
}

TEST_F(StoreFilesTest, AReplacementThatCannotBeWrittenChangesNoFile) {
  // Two writes first, so that both the current and the previous generation hold text the failed
  // one could spoil.
  ASSERT_EQ(files->replace("store.json", "good", "store.json.1"), std::nullopt);
  ASSERT_EQ(files->replace("store.json", "better", "store.json.1"), std::nullopt);
  // Where the new text would go is taken by a folder: even root cannot write there.
  fs::create_directories(folder / "store.json.new");
  const auto error = files->replace("store.json", "lost", "store.json.1");
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("store.json.new"), std::string::npos) << *error;
  EXPECT_EQ(contents("store.json"), "better");
  EXPECT_EQ(contents("store.json.1"), "good");
}

TEST_F(StoreFilesTest, MovingAsideNeverReplacesAFile) {
  put("store.json", "torn");
  put("store.json.damaged", "kept before");
  // The target name is taken, so the move must report an error and leave both files as they were.
  EXPECT_TRUE(files->moveAside("store.json", "store.json.damaged").has_value());
  EXPECT_EQ(contents("store.json"), "torn");
  EXPECT_EQ(contents("store.json.damaged"), "kept before");
  EXPECT_TRUE(files->exists("store.json.damaged"));
  EXPECT_FALSE(files->exists("store.json.damaged-2"));
  ASSERT_EQ(files->moveAside("store.json", "store.json.damaged-2"), std::nullopt);
  EXPECT_FALSE(files->exists("store.json"));
  EXPECT_EQ(contents("store.json.damaged-2"), "torn");
}

TEST_F(StoreFilesTest, ATornStoreIsKeptAsideAndThePreviousGenerationUsed) {
  {
    DurableStore store(*files, [](const std::string&) {});
    store.open();
    // This write ends up in store.json.1 once the next one replaces store.json, which is why only
    // the idle threshold is expected back below.
    ASSERT_EQ(store.write({{"bonko_idle_threshold", "10"}}), std::nullopt);
    ASSERT_EQ(store.write({{"bonko_theme", "light"}}), std::nullopt);
  }
  const std::string whole = contents("store.json");
  // Losing its last five bytes makes the current generation unreadable as a store, while
  // store.json.1 stays whole.
  put("store.json", whole.substr(0, whole.size() - 5));

  // Declared before the store whose callback refers to it, so it outlives that store.
  std::vector<std::string> lines;
  DurableStore store(*files, [&](const std::string& line) { lines.push_back(line); });
  store.open();
  EXPECT_TRUE(store.found());
  EXPECT_EQ(store.values(), (StoreValues{{"bonko_idle_threshold", "10"}}));
  EXPECT_EQ(contents("store.json.damaged"), whole.substr(0, whole.size() - 5));
  // Opening moves the torn file aside and does not write a new store.json in its place.
  EXPECT_EQ(names(), (std::vector<std::string>{"store.json.1", "store.json.damaged"}));
  EXPECT_EQ(lines.size(), 2U);
}

}  // namespace
}  // namespace bonko
