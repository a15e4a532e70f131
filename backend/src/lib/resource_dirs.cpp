#include "lib/resource_dirs.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef BONKO_RESOURCES_FROM_PROGRAM
#define BONKO_RESOURCES_FROM_PROGRAM "../share/bonko"
#endif

namespace bonko {
namespace {

// An installed copy keeps its resources (the sounds in music/) in <datadir>/bonko,
// reached from the program's folder so that the prefix can move; a build-tree
// program has no such folder and keeps them beside itself, where the build
// copies them.
std::filesystem::path resourceDir(const std::filesystem::path& exeDir) {
  const auto installed = (exeDir / BONKO_RESOURCES_FROM_PROGRAM).lexically_normal();
  std::error_code error;
  if (std::filesystem::is_directory(installed, error)) return installed;
  return exeDir;
}

}  // namespace

SoundSearchDirs soundSearchDirs() {
  SoundSearchDirs dirs;
  const std::filesystem::path exeDir = QCoreApplication::applicationDirPath().toStdU16String();
  dirs.executableDir = exeDir;
  dirs.resourceDir = resourceDir(exeDir);
  if (const char* backend = std::getenv("BONKO_BACKEND_DIR"); backend && *backend) {
    dirs.backendDir = std::filesystem::path(backend);
  }
  return dirs;
}

}  // namespace bonko
