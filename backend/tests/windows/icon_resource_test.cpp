#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

#include "module_resource.h"

namespace bonko {
namespace {

constexpr WORD kAppIconGroup = 32512;

// One image of the group, read from its packed 14-byte GRPICONDIRENTRY.
struct IconEntry {
  int size;  // the stored 0 means 256
  int height;
  int colorCount;
  WORD planes;
  WORD bitCount;
  DWORD bytes;
  WORD id;
};

struct IconGroup {
  WORD reserved = 0;
  WORD type = 0;
  std::vector<IconEntry> entries;
};

IconGroup parseGroup(std::span<const std::byte> data) {
  auto read = [&](std::size_t at, auto& value) {
    std::memcpy(&value, data.data() + at, sizeof(value));
  };
  IconGroup group;
  if (data.size() < 6) {
    return group;
  }
  WORD count = 0;
  read(0, group.reserved);
  read(2, group.type);
  read(4, count);
  for (std::size_t i = 0, at = 6; i < count && at + 14 <= data.size(); ++i, at += 14) {
    BYTE width, height, colors;
    IconEntry entry{};
    read(at, width);
    read(at + 1, height);
    read(at + 2, colors);
    read(at + 4, entry.planes);
    read(at + 6, entry.bitCount);
    read(at + 8, entry.bytes);
    read(at + 12, entry.id);
    entry.size = width == 0 ? 256 : width;
    entry.height = height == 0 ? 256 : height;
    entry.colorCount = colors;
    group.entries.push_back(entry);
  }
  return group;
}

IconGroup appIconGroup() {
  return parseGroup(test::moduleResource(MAKEINTRESOURCEW(kAppIconGroup), RT_GROUP_ICON));
}

using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, decltype(&DestroyIcon)>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, decltype(&DeleteObject)>;

// The width Windows decoded an icon image to.
int decodedWidth(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) {
    return -1;
  }
  BitmapHandle color(info.hbmColor, &DeleteObject);
  BitmapHandle mask(info.hbmMask, &DeleteObject);
  BITMAP bitmap{};
  if (!color || GetObjectW(color.get(), sizeof(bitmap), &bitmap) == 0) {
    return -1;
  }
  return bitmap.bmWidth;
}

TEST(IconResource, GroupListsNineThirtyTwoBitImagesOfTheNineSizes) {
  const IconGroup group = appIconGroup();
  EXPECT_EQ(group.reserved, 0);
  EXPECT_EQ(group.type, 1) << "1 marks icons, 2 cursors";
  ASSERT_EQ(group.entries.size(), 9u);

  std::multiset<int> sizes;
  for (const auto& entry : group.entries) {
    sizes.insert(entry.size);
    EXPECT_EQ(entry.height, entry.size) << "not square: " << entry.size;
    EXPECT_EQ(entry.bitCount, 32) << "size " << entry.size;
    EXPECT_EQ(entry.planes, 1) << "size " << entry.size;
    EXPECT_EQ(entry.colorCount, 0) << "size " << entry.size;
  }
  EXPECT_EQ(sizes, (std::multiset<int>{16, 24, 32, 48, 64, 72, 96, 128, 256}));
}

TEST(IconResource, EveryImageDecodesAtItsSize) {
  const IconGroup group = appIconGroup();
  ASSERT_FALSE(group.entries.empty());
  for (const auto& entry : group.entries) {
    const auto image = test::moduleResource(MAKEINTRESOURCEW(entry.id), RT_ICON);
    ASSERT_EQ(image.size(), entry.bytes) << "size " << entry.size;
    IconHandle icon(
        CreateIconFromResourceEx(reinterpret_cast<PBYTE>(const_cast<std::byte*>(image.data())),
                                 static_cast<DWORD>(image.size()), TRUE, 0x00030000, entry.size,
                                 entry.size, LR_DEFAULTCOLOR),
        &DestroyIcon);
    ASSERT_NE(icon, nullptr) << "size " << entry.size << ", error " << GetLastError();
    EXPECT_EQ(decodedWidth(icon.get()), entry.size);
  }
}

TEST(IconResource, LoadsAsTheApplicationIconAtSmallSize) {
  const IconGroup group = appIconGroup();
  const auto raw = test::moduleResource(MAKEINTRESOURCEW(kAppIconGroup), RT_GROUP_ICON);
  ASSERT_FALSE(raw.empty());
  const int picked = LookupIconIdFromDirectoryEx(
      reinterpret_cast<PBYTE>(const_cast<std::byte*>(raw.data())), TRUE, 16, 16, LR_DEFAULTCOLOR);
  const IconEntry* small = nullptr;
  for (const auto& entry : group.entries) {
    if (entry.size == 16) {
      small = &entry;
    }
  }
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(picked, small->id);

  IconHandle icon(
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAppIconGroup),
                                    IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)),
      &DestroyIcon);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(decodedWidth(icon.get()), 16);
}

}  // namespace
}  // namespace bonko
