#pragma once

#include <windows.h>

#include <cstddef>
#include <span>

namespace bonko::test {

// The bytes of one resource linked into this executable; empty when there is none.
// Module resources stay mapped for the life of the process, so nothing is freed.
inline std::span<const std::byte> moduleResource(LPCWSTR name, LPCWSTR type) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, name, type);
  if (found == nullptr) {
    return {};
  }
  HGLOBAL loaded = LoadResource(self, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data == nullptr) {
    return {};
  }
  return {static_cast<const std::byte*>(data), SizeofResource(self, found)};
}

}  // namespace bonko::test
