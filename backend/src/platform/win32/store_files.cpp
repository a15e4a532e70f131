#include "platform/win32/store_files.h"

#include <windows.h>

#include <system_error>

#include "core/utf8_path.h"
#include "platform/win32/system_message.h"

namespace bonko {
namespace {

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool closeChecked() {
    const BOOL closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed != FALSE;
  }

 private:
  HANDLE handle_;
};

std::string failure(std::string_view what, const std::filesystem::path& path, DWORD error) {
  return std::string(what) + " " + utf8FromPath(path) + ": " + systemMessage(error);
}

}  // namespace

Win32StoreFiles::Win32StoreFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

StoreFileRead Win32StoreFiles::read(const std::string& name, std::size_t maxBytes) {
  const auto path = folder_ / pathFromUtf8(name);
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return {StoreFileRead::Kind::Missing, {}, {}};
    }
    return {StoreFileRead::Kind::Unreadable, {}, failure("cannot open", path, error)};
  }
  StoreFileRead result{StoreFileRead::Kind::Read, {}, {}};
  char buffer[65536];
  while (result.bytes.size() < maxBytes) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
      return {StoreFileRead::Kind::Unreadable, {}, failure("cannot read", path, GetLastError())};
    }
    if (got == 0) break;
    result.bytes.append(buffer, got);
  }
  if (result.bytes.size() > maxBytes) result.bytes.resize(maxBytes);
  return result;
}

std::optional<std::string> Win32StoreFiles::replace(const std::string& name,
                                                    const std::string& bytes,
                                                    const std::string& previous) {
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
  const auto target = folder_ / pathFromUtf8(name);
  const auto fresh = folder_ / pathFromUtf8(name + ".new");
  const auto kept = folder_ / pathFromUtf8(previous);

  {
    FileHandle file(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!file.valid()) return failure("cannot create", fresh, GetLastError());
    std::optional<std::string> error;
    std::size_t written = 0;
    while (!error && written < bytes.size()) {
      DWORD put = 0;
      const DWORD chunk =
          static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 20));
      if (!WriteFile(file.get(), bytes.data() + written, chunk, &put, nullptr) || put == 0) {
        error = failure("cannot write", fresh, GetLastError());
      }
      written += put;
    }
    if (!error && !FlushFileBuffers(file.get()))
      error = failure("cannot flush", fresh, GetLastError());
    if (!error && !file.closeChecked()) error = failure("cannot close", fresh, GetLastError());
    if (error) {
      DeleteFileW(fresh.c_str());
      return error;
    }
  }

  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (ReplaceFileW(target.c_str(), fresh.c_str(), kept.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
      return std::nullopt;
    }
    const DWORD error = GetLastError();
    DeleteFileW(fresh.c_str());
    return failure("cannot replace", target, error);
  }
  if (!MoveFileExW(fresh.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(fresh.c_str());
    return failure("cannot move into", target, error);
  }
  return std::nullopt;
}

std::optional<std::string> Win32StoreFiles::moveAside(const std::string& name,
                                                      const std::string& aside) {
  const auto from = folder_ / pathFromUtf8(name);
  const auto to = folder_ / pathFromUtf8(aside);
  // Without MOVEFILE_REPLACE_EXISTING an existing name is refused.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return failure("cannot keep aside as", to, GetLastError());
  }
  return std::nullopt;
}

bool Win32StoreFiles::exists(const std::string& name) {
  return GetFileAttributesW((folder_ / pathFromUtf8(name)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace bonko
