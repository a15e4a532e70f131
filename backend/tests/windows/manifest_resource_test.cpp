#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cwctype>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "module_resource.h"

namespace bonko {
namespace {

std::string manifestText() {
  const auto bytes = test::moduleResource(MAKEINTRESOURCEW(1), RT_MANIFEST);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::size_t countOf(std::string_view text, std::string_view needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

TEST(ManifestResource, AsksForCommonControlsSixRunsAsInvokerOnWindowsTen) {
  const std::string manifest = manifestText();
  ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST resource 1";

  EXPECT_EQ(countOf(manifest, "<dependentAssembly"), 1u);
  EXPECT_EQ(countOf(manifest, "<assemblyIdentity"), 1u);
  EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(version="6.0.0.0")"), std::string::npos);
  // The resource is the only manifest (the MSVC linker's is off), so it alone
  // says the program runs unelevated and knows Windows 10 and 11.
  EXPECT_EQ(countOf(manifest, "<requestedExecutionLevel"), 1u);
  EXPECT_NE(manifest.find(R"(level="asInvoker")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)"),
            std::string::npos);
  EXPECT_EQ(manifest.find("<file"), std::string::npos);
}

TEST(ManifestResource, MakesTheLoaderPickCommonControlsSix) {
  // The process's activation context comes from the manifest and sends a load of
  // comctl32 by name to the side-by-side copy of version 6 instead of System32's.
  std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)> comctl(
      LoadLibraryW(L"comctl32.dll"), &FreeLibrary);
  ASSERT_NE(comctl, nullptr);
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(comctl.get(), path, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::wstring loaded(path, length);
  for (auto& c : loaded) {
    c = static_cast<wchar_t>(towlower(c));
  }
  EXPECT_THAT(loaded, testing::HasSubstr(L"\\winsxs\\"));
  EXPECT_THAT(loaded,
              testing::HasSubstr(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."));
}

}  // namespace
}  // namespace bonko
