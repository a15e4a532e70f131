#pragma once

#include <filesystem>

#include "core/store_files.h"

namespace bonko {

// The store's files through POSIX calls: each replacement is written to a file of
// its own, fsync'd, renamed into place and the folder fsync'd, so a power loss
// leaves the old text or the new one.
class PosixStoreFiles final : public StoreFiles {
 public:
  explicit PosixStoreFiles(std::filesystem::path folder);

  StoreFileRead read(const std::string& name, std::size_t maxBytes) override;
  std::optional<std::string> replace(const std::string& name, const std::string& bytes,
                                     const std::string& previous) override;
  std::optional<std::string> moveAside(const std::string& name, const std::string& aside) override;
  bool exists(const std::string& name) override;

 private:
  std::filesystem::path folder_;
};

}  // namespace bonko
