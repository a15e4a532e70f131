#pragma once

#include <optional>
#include <string>

namespace bonko {

// What reading one of the store's files found.
struct StoreFileRead {
  enum class Kind {
    Missing,     // no such file: nothing was ever kept there
    Read,        // `bytes` holds the whole file
    Unreadable,  // it is there, or may be, but could not be read: `error` says why
  };
  Kind kind = Kind::Missing;
  std::string bytes;
  std::string error;
};

// The store's files in one folder, named without the folder. One implementation
// per platform; the durable store only ever goes through this.
class StoreFiles {
 public:
  virtual ~StoreFiles() = default;

  // At most `maxBytes` are read: a longer file comes back cut, and so fails its check.
  virtual StoreFileRead read(const std::string& name, std::size_t maxBytes) = 0;

  // Puts `bytes` in place of `name` so that, once this answers no error, they are on
  // the disk and the file holds either the old or the new text whatever happens,
  // power loss included; the old file, when there is one, becomes `previous`. On an
  // error `name` has not changed (and `previous` holds a good text, if it did).
  virtual std::optional<std::string> replace(const std::string& name, const std::string& bytes,
                                             const std::string& previous) = 0;

  // Renames `name` to `aside`; never over an existing file.
  virtual std::optional<std::string> moveAside(const std::string& name,
                                               const std::string& aside) = 0;

  virtual bool exists(const std::string& name) = 0;
};

}  // namespace bonko
