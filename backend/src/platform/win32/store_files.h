#pragma once

#include <filesystem>

#include "core/store_files.h"

namespace bonko {

// The store's files through Win32: each replacement is written to a file of its
// own and flushed, then put in place by the system's replace (which keeps the old
// file as the previous generation) or a write-through move when there is no old
// file yet.
class Win32StoreFiles final : public StoreFiles {
 public:
  explicit Win32StoreFiles(std::filesystem::path folder);

  StoreFileRead read(const std::string& name, std::size_t maxBytes) override;
  std::optional<std::string> replace(const std::string& name, const std::string& bytes,
                                     const std::string& previous) override;
  std::optional<std::string> moveAside(const std::string& name, const std::string& aside) override;
  bool exists(const std::string& name) override;

 private:
  std::filesystem::path folder_;
};

}  // namespace bonko
