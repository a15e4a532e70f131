#include "platform/posix/store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/posix/file_descriptor.h"

namespace bonko {
namespace {

std::string failure(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

std::optional<std::string> writeAllOf(int fd, const std::string& bytes,
                                      const std::filesystem::path& path) {
  if (const int error = writeAll(fd, bytes); error != 0) {
    return failure("cannot write", path, error);
  }
  return std::nullopt;
}

std::optional<std::string> syncFolder(const std::filesystem::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return failure("cannot open", folder, errno);
  if (::fsync(dir.get()) != 0) return failure("cannot sync", folder, errno);
  return std::nullopt;
}

}  // namespace

PosixStoreFiles::PosixStoreFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

StoreFileRead PosixStoreFiles::read(const std::string& name, std::size_t maxBytes) {
  const auto path = folder_ / name;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ENOENT) return {StoreFileRead::Kind::Missing, {}, {}};
    return {StoreFileRead::Kind::Unreadable, {}, failure("cannot open", path, errno)};
  }
  StoreFileRead result{StoreFileRead::Kind::Read, {}, {}};
  char buffer[65536];
  while (result.bytes.size() < maxBytes) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {StoreFileRead::Kind::Unreadable, {}, failure("cannot read", path, errno)};
    if (n == 0) break;
    result.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (result.bytes.size() > maxBytes) result.bytes.resize(maxBytes);
  return result;
}

std::optional<std::string> PosixStoreFiles::replace(const std::string& name,
                                                    const std::string& bytes,
                                                    const std::string& previous) {
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
  const auto target = folder_ / name;
  const auto fresh = folder_ / (name + ".new");
  const auto keptTemp = folder_ / (previous + ".new");
  const auto kept = folder_ / previous;

  {
    FileDescriptor fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.valid()) return failure("cannot create", fresh, errno);
    auto error = writeAllOf(fd.get(), bytes, fresh);
    if (!error && ::fsync(fd.get()) != 0) error = failure("cannot sync", fresh, errno);
    if (!error && fd.closeChecked() != 0) error = failure("cannot close", fresh, errno);
    if (error) {
      ::unlink(fresh.c_str());
      return error;
    }
  }

  // The current text becomes the previous one through a second name, so that
  // `name` itself is there at every moment.
  ::unlink(keptTemp.c_str());
  if (::link(target.c_str(), keptTemp.c_str()) == 0) {
    if (::rename(keptTemp.c_str(), kept.c_str()) != 0) {
      const int error = errno;
      ::unlink(keptTemp.c_str());
      ::unlink(fresh.c_str());
      return failure("cannot keep the previous generation as", kept, error);
    }
  } else if (errno != ENOENT) {
    // A file system without hard links: the current text is renamed away instead.
    if (::rename(target.c_str(), kept.c_str()) != 0 && errno != ENOENT) {
      const int error = errno;
      ::unlink(fresh.c_str());
      return failure("cannot keep the previous generation as", kept, error);
    }
  }
  if (::rename(fresh.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(fresh.c_str());
    return failure("cannot rename into", target, error);
  }
  return syncFolder(folder_);
}

std::optional<std::string> PosixStoreFiles::moveAside(const std::string& name,
                                                      const std::string& aside) {
  const auto from = folder_ / name;
  const auto to = folder_ / aside;
  // A link fails on an existing name, which a rename would replace.
  if (::link(from.c_str(), to.c_str()) != 0) return failure("cannot keep aside as", to, errno);
  if (::unlink(from.c_str()) != 0) return failure("cannot remove", from, errno);
  return syncFolder(folder_);
}

bool PosixStoreFiles::exists(const std::string& name) {
  struct stat info {};
  return ::lstat((folder_ / name).c_str(), &info) == 0;
}

}  // namespace bonko
