/*
 * These tests drive the instance channel through real files, sockets and processes. Some check
 * which folder channelPlace picks, or that it gives none, by changing the environment around a
 * scratch folder. Others start a listener, connect to it and compare the peer with a process id
 * that stands for the lock holder. Where a test needs a lowered descriptor limit or a second user,
 * it forks a child. The child reports through its exit status, because a gtest failure recorded
 * there would not reach the parent.
 */
#include "platform/instance_channel.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "accepted_channels.h"
#include "scratch_folder.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A user that is not us, for the tests that need a second one (root only).
constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

// Sets variables for one test and puts them back after.
class Environment {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    // Only the first set of a name records the old value. A second set would otherwise save the
    // test's own value and put that back at the end.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // An empty optional means the variable was not set before, so it is unset again rather than left
  // as an empty string.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// A folder that lives as long as the object. It cannot be copied, since the first copy to go would
// delete the folder under the other. Removal takes an error code so that the destructor does not
// throw.
class Scratch {
 public:
  Scratch() : path_(scratchFolder("bonko-channel-")) { fs::create_directories(path_); }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Records a test failure and returns an empty path when there is no place. Otherwise it also
// checks that socket and lock share one folder, so callers need to compare only the lock's.
fs::path folderOf(const std::variant<ChannelPlace, NoChannelPlace>& place) {
  if (const auto* none = std::get_if<NoChannelPlace>(&place)) {
    ADD_FAILURE() << none->reason;
    return {};
  }
  const auto& found = std::get<ChannelPlace>(place);
  EXPECT_EQ(fs::path(found.address).parent_path(), found.lockFile.parent_path());
  return found.lockFile.parent_path();
}

// Uses lstat, so a link is judged by its own mode and not by its target's. The mask drops the file
// type and keeps the setuid, setgid and sticky bits, so comparing with 0700 also rules those out.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(PosixInstanceChannel, TheRuntimeFolderOnlyWhenItIsOursAndClosed) {
  Scratch scratch;
  const fs::path root = scratch.path();
  fs::create_directory(root / "run");
  ::chmod((root / "run").c_str(), 0700);
  fs::create_directory(root / "open");
  ::chmod((root / "open").c_str(), 0755);
  fs::create_directory_symlink(root / "run", root / "link");
  { std::ofstream(root / "file") << "x"; }
  // Not created here: the first case that falls back to it relies on channelPlace to make it, and
  // the mode checks after the loop look at the result.
  const fs::path cacheFolder = root / "cache" / "bonko" / "run";

  struct Case {
    std::optional<std::string> runtime;
    fs::path folder;
  };
  const Case cases[] = {
      {(root / "run").string(), root / "run"},
      {std::nullopt, cacheFolder},
      {"", cacheFolder},
      {"run", cacheFolder},  // relative: Qt would put it under /tmp
      {(root / "open").string(), cacheFolder},
      {(root / "link").string(), cacheFolder},
      {(root / "file").string(), cacheFolder},
      {(root / "missing").string(), cacheFolder},
  };
  for (const auto& [runtime, folder] : cases) {
    // Made anew for each case, so the variables are back to their old values before the next one
    // starts.
    Environment environment;
    environment.set("XDG_RUNTIME_DIR", runtime);
    environment.set("XDG_CACHE_HOME", (root / "cache").string());
    const auto place = channelPlace("app.bonko.Bonko");
    EXPECT_EQ(folderOf(place), folder) << runtime.value_or("(unset)");
    if (const auto* found = std::get_if<ChannelPlace>(&place)) {
      EXPECT_EQ(found->lockFile.filename(), "app.bonko.Bonko.lock");
      EXPECT_EQ(fs::path(found->address).filename(), "app.bonko.Bonko.socket");
    }
  }
  EXPECT_EQ(modeOf(root / "cache" / "bonko"), 0700U);
  EXPECT_EQ(modeOf(cacheFolder), 0700U);

  // Without XDG_CACHE_HOME the home's cache folder.
  Environment environment;
  environment.set("XDG_RUNTIME_DIR", std::nullopt);
  environment.set("XDG_CACHE_HOME", std::nullopt);
  environment.set("HOME", (root / "home").string());
  EXPECT_EQ(folderOf(channelPlace("app.bonko.Bonko")), root / "home" / ".cache" / "bonko" / "run");
}

TEST(PosixInstanceChannel, NoPlaceRatherThanOneOthersCanReach) {
  Scratch scratch;
  const fs::path root = scratch.path();
  // Each case prepares the cache folder as someone left it.
  struct Case {
    const char* what;
    std::function<void(const fs::path& cache)> prepare;
    // Giving a folder to another user takes root, so that case is left out for ordinary users.
    bool rootOnly = false;
  };
  const Case cases[] = {
      {"bonko/ is a link to elsewhere",
       [&](const fs::path& cache) {
         fs::create_directories(root / "elsewhere");
         ::chmod((root / "elsewhere").c_str(), 0700);
         fs::create_directory_symlink(root / "elsewhere", cache / "bonko");
       }},
      {"bonko/run is open to others",
       [](const fs::path& cache) {
         fs::create_directories(cache / "bonko" / "run");
         ::chmod((cache / "bonko").c_str(), 0700);
         ::chmod((cache / "bonko" / "run").c_str(), 0777);
       }},
      {"bonko/run is a link",
       [&](const fs::path& cache) {
         fs::create_directories(cache / "bonko");
         ::chmod((cache / "bonko").c_str(), 0700);
         fs::create_directories(root / "elsewhere2");
         ::chmod((root / "elsewhere2").c_str(), 0700);
         fs::create_directory_symlink(root / "elsewhere2", cache / "bonko" / "run");
       }},
      {"bonko/ belongs to another user",
       [](const fs::path& cache) {
         fs::create_directories(cache / "bonko");
         ::chmod((cache / "bonko").c_str(), 0700);
         ASSERT_EQ(::chown((cache / "bonko").c_str(), kOtherUid, kOtherGid), 0);
       },
       true},
  };
  int index = 0;
  for (const auto& [what, prepare, rootOnly] : cases) {
    if (rootOnly && ::geteuid() != 0) continue;
    // Each case gets its own cache folder (cache0, cache1 and so on), so the links and modes one
    // leaves behind cannot decide the next.
    const fs::path cache = root / ("cache" + std::to_string(index++));
    fs::create_directories(cache);
    prepare(cache);
    Environment environment;
    environment.set("XDG_RUNTIME_DIR", std::nullopt);
    environment.set("XDG_CACHE_HOME", cache.string());
    const auto place = channelPlace("app.bonko.Bonko");
    ASSERT_TRUE(std::holds_alternative<NoChannelPlace>(place)) << what;
    // With no place to offer, the reason has to mention the variable the user could set.
    EXPECT_NE(std::get<NoChannelPlace>(place).reason.find("XDG_RUNTIME_DIR is not set"),
              std::string::npos)
        << std::get<NoChannelPlace>(place).reason;
  }

  Environment environment;
  environment.set("XDG_RUNTIME_DIR", std::nullopt);
  environment.set("XDG_CACHE_HOME", "relative/cache");
  environment.set("HOME", "relative");
  // The password database may still know a home; if it does, it is an absolute one.
  if (const auto place = channelPlace("app.bonko.Bonko");
      const auto* found = std::get_if<ChannelPlace>(&place)) {
    // Both outcomes pass: no place at all, or an absolute one. What must not happen is a place
    // built from the relative paths set above.
    EXPECT_TRUE(found->lockFile.is_absolute()) << found->lockFile;
  }
}

// Builds a place directly, without the folder checks of channelPlace. The tests do not create the
// lock file; they pass the supposed holder's process id to connectToChannel instead.
ChannelPlace placeIn(const fs::path& folder) {
  return {folder / "test.lock", (folder / "test.socket").string()};
}

TEST(PosixInstanceChannel, AClientTalksOnlyToTheLockHolder) {
  Scratch scratch;
  const ChannelPlace place = placeIn(scratch.path());
  EXPECT_TRUE(std::holds_alternative<ChannelNotListening>(connectToChannel(place, ::getpid())));

  // Declared before the listener, so it is destroyed after it and the handlers stay valid while
  // the listener runs.
  Accepted accepted;
  auto listening = listenOnChannel(place, accepted.handlers());
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ChannelListener>>(listening))
      << std::get<std::string>(listening);
  // No permission bit for group or others may be set: 0600 gives 0, while 0660 would give 060 and
  // fail.
  EXPECT_EQ(modeOf(place.address) & 077, 0U);

  // Served by this process, but the lock names another: nothing is sent.
  const auto wrong = connectToChannel(place, ::getpid() + 1);
  ASSERT_TRUE(std::holds_alternative<ChannelWrongPeer>(wrong));
  EXPECT_NE(std::get<ChannelWrongPeer>(wrong).reason.find("holding the lock"), std::string::npos);
  // The listener may have accepted the connection that the client side gave up. It is taken out
  // here so that the next handle belongs to the second connection.
  if (auto handle = accepted.next()) closeChannelHandle(*handle);

  const auto outcome = connectToChannel(place, ::getpid());
  ASSERT_TRUE(std::holds_alternative<ChannelConnected>(outcome));
  const int client = static_cast<int>(std::get<ChannelConnected>(outcome).handle);
  const auto server = accepted.next();
  ASSERT_TRUE(server.has_value());
  ASSERT_EQ(::write(client, "status\n", 7), 7);
  // Waits up to ten seconds for data, so a lost message fails the test instead of blocking in
  // read.
  pollfd readable{static_cast<int>(*server), POLLIN, 0};
  ASSERT_EQ(::poll(&readable, 1, 10000), 1);
  // Zeroed and larger than the 7 bytes sent without a terminator, so the text is still a valid C
  // string for the comparison.
  char received[16] = {};
  EXPECT_EQ(::read(static_cast<int>(*server), received, sizeof received), 7);
  EXPECT_STREQ(received, "status\n");
  closeChannelHandle(client);
  closeChannelHandle(*server);

  // Gone with the listener, socket file and all.
  std::get<std::unique_ptr<ChannelListener>>(listening).reset();
  EXPECT_FALSE(fs::exists(fs::symlink_status(place.address)));
  const std::lock_guard lock(accepted.mutex);
  EXPECT_TRUE(accepted.refusals.empty()) << accepted.refusals.front();
}

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through the macro above. The check is
// nested because a preprocessor without __has_feature could not parse the call in the same
// condition.
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// Counts the entries of /proc/self/task, one per thread. If the folder cannot be opened the count
// is 0, and the caller then does not skip.
std::size_t threadsOfThisProcess() {
  std::error_code error;
  std::size_t count = 0;
  for (fs::directory_iterator task("/proc/self/task", error), end; !error && task != end;
       task.increment(error)) {
    ++count;
  }
  return count;
}

// Out of descriptors, the listener says so once and takes the waiting connection
// when one is free again. In a child process, whose limit can be lowered alone.
TEST(PosixInstanceChannel, OutOfDescriptorsItWaitsAndThenTakesTheConnection) {
  if (kThreadSanitizer && threadsOfThisProcess() > 1) {
    // Earlier tests leave threads behind (a lookup that hung is never waited for),
    // and ThreadSanitizer ends a child forked from such a process as soon as it
    // starts one of its own, as the listener does.
    GTEST_SKIP() << "ThreadSanitizer: a child of a process with threads cannot start threads";
  }
  Scratch scratch;
  const ChannelPlace place = placeIn(scratch.path());
  // Each step in the child leaves with its own code, 10 to 16, which the parent prints. _exit runs
  // no destructors, so the scratch folder is removed by the parent alone.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Accepted accepted;
    auto listening = listenOnChannel(place, accepted.handlers());
    if (listening.index() != 0) ::_exit(10);
    // Fill every descriptor the limit leaves, less the one a connection needs.
    const int first = ::dup(0);
    // dup gives the lowest free number and the limit is one above the highest allowed. If first is
    // 9 and 10 is free too, the limit is 11: the filler takes 9 and 10, and closing the last
    // leaves exactly one free.
    rlimit limit{static_cast<rlim_t>(first + 2), static_cast<rlim_t>(first + 2)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(11);
    std::vector<int> filler{first};
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) filler.push_back(fd);
    ::close(filler.back());
    filler.pop_back();
    // The client's socket takes the last one; the listener has none to accept with.
    const auto outcome = connectToChannel(place, ::getpid());
    // The connect succeeds without an accept, because the kernel queues the connection in the
    // listen backlog.
    if (!std::holds_alternative<ChannelConnected>(outcome)) ::_exit(12);
    {
      std::unique_lock lock(accepted.mutex);
      if (!accepted.arrived.wait_for(lock, 10s, [&] { return !accepted.refusals.empty(); })) {
        ::_exit(13);
      }
      if (accepted.refusals.front().find("cannot take connections") == std::string::npos) {
        ::_exit(14);
      }
    }
    // The connection is still queued, so freeing descriptors is enough for the listener to take it
    // without a new connect.
    for (const int fd : filler) ::close(fd);
    if (!accepted.next()) ::_exit(15);
    // One line for the spell, not one per try.
    if (accepted.refusals.size() != 1) ::_exit(16);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's step that failed (see the test)";
}

// A folder and socket anyone may reach, as /tmp is: what another user could do there.
fs::path sharedFolder(const Scratch& scratch) {
  // The scratch folder is opened for passing through, and the inner one is writable by all with
  // the sticky bit, so the second user can create a socket there.
  const fs::path folder = scratch.path() / "shared";
  fs::create_directory(folder);
  ::chmod(scratch.path().c_str(), 0755);
  ::chmod(folder.c_str(), 01777);
  return folder;
}

// The order matters: groups and group id must change while the process is still root, since after
// setuid it may no longer do so. It exits on failure, so call it only in a forked child.
void becomeOtherUser() {
  if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGid) != 0 || ::setuid(kOtherUid) != 0) {
    ::_exit(3);
  }
}

std::optional<sockaddr_un> addressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path and its terminator must both fit. On Linux sun_path has 108 bytes, so 107 characters
  // pass and 108 are turned down.
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

TEST(PosixInstanceChannel, APeerOfAnotherUserIsRefusedOnBothEnds) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as a second user";
  Scratch scratch;
  const fs::path shared = sharedFolder(scratch);
  const std::string serverPath = (shared / "theirs.socket").string();
  const std::string clientPath = (shared / "ours.socket").string();
  const auto serverAddress = addressOf(serverPath);
  const auto clientAddress = addressOf(clientPath);
  ASSERT_TRUE(serverAddress && clientAddress);

  // Ours, for their process to connect to.
  const int ours = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(ours, reinterpret_cast<const sockaddr*>(&*clientAddress), sizeof *clientAddress),
            0);
  ::chmod(clientPath.c_str(), 0777);
  // Listening starts before the fork, so the child's connect cannot come too early.
  ASSERT_EQ(::listen(ours, 4), 0);

  // The child writes to ready once both its sockets are set up; the parent closes done to let it
  // end.
  std::array<int, 2> ready{};
  std::array<int, 2> done{};
  ASSERT_EQ(::pipe(ready.data()), 0);
  ASSERT_EQ(::pipe(done.data()), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another user's process: it serves a socket of its own and connects to ours.
    becomeOtherUser();
    const int theirs = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(theirs, reinterpret_cast<const sockaddr*>(&*serverAddress), sizeof *serverAddress) !=
            0 ||
        ::chmod(serverPath.c_str(), 0777) != 0 || ::listen(theirs, 4) != 0) {
      ::_exit(4);
    }
    const int toOurs = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(toOurs, reinterpret_cast<const sockaddr*>(&*clientAddress),
                  sizeof *clientAddress) != 0) {
      ::_exit(5);
    }
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(6);
    // Until the test is done with both.
    ::close(done[1]);
    // Blocks until the last write end of done is closed, which is why the child closes its own
    // copy first. Staying alive keeps its server and its connection open for the parent's checks.
    while (::read(done[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char byte = 0;
  // The parent has closed its write end, so if the child exits early this read returns 0 instead
  // of hanging.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user's process did not get ready";

  // The instance's end: a connection from their process is refused.
  const int accepted = ::accept(ours, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  const auto refusedTheirs = refusedClient(accepted);
  ASSERT_TRUE(refusedTheirs.has_value());
  EXPECT_NE(refusedTheirs->find("another user"), std::string::npos) << *refusedTheirs;

  // A later start's end: their server is refused, even named as the lock holder.
  const auto outcome = connectToChannel({scratch.path() / "x.lock", serverPath}, child);
  // The process id passed is truly the server's, so a match on the id alone would let it through;
  // only the user differs.
  ASSERT_TRUE(std::holds_alternative<ChannelWrongPeer>(outcome));
  EXPECT_NE(std::get<ChannelWrongPeer>(outcome).reason.find("another user"), std::string::npos)
      << std::get<ChannelWrongPeer>(outcome).reason;

  ::close(accepted);
  ::close(ours);
  ::close(ready[0]);
  ::close(done[1]);
  int status = 0;
  // Must follow the closing of done[1] above: the child waits for that, and the parent would wait
  // for the child forever.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace bonko
