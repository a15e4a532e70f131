#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bonko_version.h"

namespace bonko {
namespace {

std::vector<std::byte> ownVersionInfo() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) {
    return {};
  }
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  std::vector<std::byte> block(size);
  if (size == 0 || !GetFileVersionInfoW(path, 0, size, block.data())) {
    return {};
  }
  return block;
}

// One node of the version block: a key, a value and child nodes, each node starting on
// a 4-byte boundary. VerQueryValue only looks keys up, so counting the strings needs
// this walk.
struct VersionNode {
  std::wstring key;
  std::wstring text;  // for text nodes
  std::vector<VersionNode> children;
};

std::size_t alignedTo4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

VersionNode parseNode(const std::byte* base, std::size_t offset, std::size_t limit) {
  auto word = [&](std::size_t at) {
    std::uint16_t value;
    std::memcpy(&value, base + at, sizeof(value));
    return value;
  };
  const std::size_t end = std::min(limit, offset + word(offset));
  const std::uint16_t valueLength = word(offset + 2);
  const bool isText = word(offset + 4) == 1;

  VersionNode node;
  std::size_t at = offset + 6;
  for (; at + 2 <= end && word(at) != 0; at += 2) {
    node.key.push_back(static_cast<wchar_t>(word(at)));
  }
  at = alignedTo4(at + 2);

  // Text values count characters, binary ones bytes.
  const std::size_t valueBytes = isText ? valueLength * 2u : valueLength;
  if (isText) {
    for (std::size_t c = at; c + 2 <= std::min(end, at + valueBytes) && word(c) != 0; c += 2) {
      node.text.push_back(static_cast<wchar_t>(word(c)));
    }
  }
  at = alignedTo4(at + valueBytes);

  while (at + 6 <= end) {
    const std::uint16_t childLength = word(at);
    if (childLength == 0) {
      break;
    }
    node.children.push_back(parseNode(base, at, end));
    at = alignedTo4(at + childLength);
  }
  return node;
}

const VersionNode* child(const VersionNode& node, const std::wstring& key) {
  for (const auto& c : node.children) {
    if (c.key == key) {
      return &c;
    }
  }
  return nullptr;
}

class VersionResource : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(block_.empty()) << "no version resource"; }

  template <typename T>
  const T* query(const wchar_t* path, UINT* size = nullptr) {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block_.data(), path, &value, &length)) {
      return nullptr;
    }
    if (size) {
      *size = length;
    }
    return static_cast<const T*>(value);
  }

  std::vector<std::byte> block_ = ownVersionInfo();
};

// The project's version (CMakeLists.txt), as major.minor.patch.0.
TEST_F(VersionResource, FileAndProductVersionAreTheProjects) {
  const auto* fixed = query<VS_FIXEDFILEINFO>(L"\\");
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(BONKO_VERSION_MINOR, BONKO_VERSION_MAJOR));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, BONKO_VERSION_PATCH));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(BONKO_VERSION_MINOR, BONKO_VERSION_MAJOR));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, BONKO_VERSION_PATCH));
}

TEST_F(VersionResource, TranslationIsUsEnglishUnicode) {
  UINT size = 0;
  const auto* pairs = query<WORD>(L"\\VarFileInfo\\Translation", &size);
  ASSERT_NE(pairs, nullptr);
  ASSERT_EQ(size, 2 * sizeof(WORD));
  EXPECT_EQ(pairs[0], 0x0409);
  EXPECT_EQ(pairs[1], 1200);
}

TEST_F(VersionResource, StringTableHoldsExactlyTheFivePairs) {
  const std::map<std::wstring, std::wstring> expected = {
      {L"CompanyName", L"bonko"},
      {L"FileDescription", L"Bonko"},
      {L"FileVersion", L"" BONKO_VERSION},
      {L"ProductName", L"Bonko"},
      {L"ProductVersion", L"" BONKO_VERSION},
  };

  for (const auto& [key, value] : expected) {
    const std::wstring path = L"\\StringFileInfo\\040904b0\\" + key;
    const auto* text = query<wchar_t>(path.c_str());
    ASSERT_NE(text, nullptr) << testing::PrintToString(key);
    EXPECT_EQ(std::wstring(text), value);
  }

  std::uint16_t rootLength;
  std::memcpy(&rootLength, block_.data(), sizeof(rootLength));
  const VersionNode root = parseNode(block_.data(), 0, rootLength);
  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  const VersionNode* strings = child(root, L"StringFileInfo");
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->children.size(), 1u);
  EXPECT_EQ(strings->children[0].key, L"040904b0");

  std::map<std::wstring, std::wstring> found;
  for (const auto& entry : strings->children[0].children) {
    EXPECT_TRUE(found.emplace(entry.key, entry.text).second) << "key given twice";
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace bonko
