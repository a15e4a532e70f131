/*
 * Lets store code run without a disk, on a map from file name to bytes that a test can fill
 * beforehand and inspect afterwards. Reads, replacements and moves all work on that one map, so a
 * backup or a file moved aside shows up there under its own name.
 */
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/store_files.h"

namespace bonko {

// The store's folder in memory. `failReplace` makes every replacement fail as a
// full disk would; `unreadable` names files that are there but cannot be read.
class FakeStoreFiles final : public StoreFiles {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> unreadable;
  std::optional<std::string> failReplace;
  int replacements = 0;

  StoreFileRead read(const std::string& name, std::size_t maxBytes) override {
    if (unreadable.contains(name))
      return {StoreFileRead::Kind::Unreadable, {}, "Permission denied"};
    auto it = files.find(name);
    if (it == files.end()) return {};
    return {StoreFileRead::Kind::Read, it->second.substr(0, maxBytes), {}};
  }
  std::optional<std::string> replace(const std::string& name, const std::string& bytes,
                                     const std::string& previous) override {
    // Failing before the map is touched leaves both the file and its earlier copy as they were.
    if (failReplace) return failReplace;
    if (auto it = files.find(name); it != files.end()) files[previous] = it->second;
    files[name] = bytes;
    ++replacements;
    return std::nullopt;
  }
  std::optional<std::string> moveAside(const std::string& name, const std::string& aside) override {
    if (files.contains(aside)) return "exists";
    // The file must exist: at() throws for a missing name.
    files[aside] = files.at(name);
    files.erase(name);
    return std::nullopt;
  }
  bool exists(const std::string& name) override { return files.contains(name); }
};

}  // namespace bonko
