/*
 * Lets a later start of the program reach the running instance over a Unix socket in a folder
 * private to the user. channelPlace picks the folder and names the lock and socket files; the
 * instance holding the lock then calls listenOnChannel, and others call connectToChannel. The
 * listener accepts on a thread of its own and hands each admitted connection to a handler, until
 * its destructor wakes the thread through a pipe. Both ends ask the kernel who the peer is before
 * the connection is passed on. Failures come back as text or as an outcome type, not as exceptions
 * of this code's own.
 */
#include "platform/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace bonko {
namespace {

constexpr int kListenBacklog = 64;
constexpr int kOutOfFilesPauseMs = 100;

std::string errorText(int error) { return std::strerror(error); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // The source is emptied before the old descriptor is closed, so assigning an object to itself
  // keeps its descriptor open.
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// A folder only this user may use: ours, no symbolic link, and nobody else may
// enter it. Checked on the open folder, so what is checked is what is used.
std::optional<std::string> refusedPrivateFolder(int folder, const std::string& path) {
  struct stat info {};
  if (::fstat(folder, &info) != 0) return path + ": " + errorText(errno);
  if (!S_ISDIR(info.st_mode)) return path + " is not a folder";
  if (info.st_uid != ::geteuid()) return path + " belongs to another user";
  // Mode 0700 passes; 0750 leaves 0050 after the mask and is refused.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) return path + " is open to other users";
  return std::nullopt;
}

// The runtime folder the session gave us, if it is what it should be: under
// `su`, ssh or cron it may be missing, or another user's.
std::optional<std::string> runtimeFolder(std::string& whyNot) {
  const char* value = std::getenv("XDG_RUNTIME_DIR");
  if (value == nullptr || *value == '\0') {
    whyNot = "XDG_RUNTIME_DIR is not set";
    return std::nullopt;
  }
  const std::string path = value;
  if (path.front() != '/') {
    whyNot = "XDG_RUNTIME_DIR is not an absolute path";
    return std::nullopt;
  }
  // Opened just for the check and closed on return; the caller gets the path. O_NOFOLLOW makes the
  // open fail if the last part of the path is a symbolic link.
  const FileDescriptor folder(
      ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) {
    whyNot = "XDG_RUNTIME_DIR " + path + ": " + errorText(errno);
    return std::nullopt;
  }
  if (auto refused = refusedPrivateFolder(folder.get(), path)) {
    whyNot = "XDG_RUNTIME_DIR " + *refused;
    return std::nullopt;
  }
  return path;
}

std::optional<std::string> cacheBase() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache";
  // The user database is the last resort, for a session that has no usable HOME either. The result
  // lives in storage the C library reuses, so it is copied into a string at once.
  if (const passwd* entry = ::getpwuid(::geteuid());
      entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
    return std::string(entry->pw_dir) + "/.cache";
  }
  return std::nullopt;
}

// Makes (if need be) and opens `name` in `parent` as a folder of ours alone.
std::variant<FileDescriptor, std::string> privateSubfolder(int parent,
                                                           const std::string& parentPath,
                                                           const char* name) {
  const std::string path = parentPath + "/" + name;
  // A folder that already exists is not a failure here: it goes through the same open and
  // ownership checks as a new one.
  if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
    return "cannot create " + path + ": " + errorText(errno);
  }
  // Opened relative to the parent's descriptor, so renaming or replacing the parent's path
  // meanwhile cannot lead to another folder.
  FileDescriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) return path + ": " + errorText(errno);
  if (auto refused = refusedPrivateFolder(folder.get(), path)) return *refused;
  return folder;
}

// Ours in the user's cache folder, for sessions without a runtime folder: never
// a shared one such as /tmp, where another user could be listening first.
std::optional<std::string> cacheRunFolder(std::string& whyNot) {
  const auto base = cacheBase();
  if (!base) {
    whyNot = "neither XDG_CACHE_HOME nor HOME is an absolute path";
    return std::nullopt;
  }
  std::error_code error;
  std::filesystem::create_directories(*base, error);
  if (error) {
    whyNot = "cannot create " + *base + ": " + error.message();
    return std::nullopt;
  }
  // No O_NOFOLLOW here: a user's cache folder may itself be a link. The privacy checks apply to
  // the two levels made below it.
  const FileDescriptor baseFolder(::open(base->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!baseFolder.valid()) {
    whyNot = *base + ": " + errorText(errno);
    return std::nullopt;
  }
  auto bonko = privateSubfolder(baseFolder.get(), *base, "bonko");
  if (auto* error = std::get_if<std::string>(&bonko)) {
    whyNot = *error;
    return std::nullopt;
  }
  auto run = privateSubfolder(std::get<FileDescriptor>(bonko).get(), *base + "/bonko", "run");
  if (auto* error = std::get_if<std::string>(&run)) {
    whyNot = *error;
    return std::nullopt;
  }
  return *base + "/bonko/run";
}

// The kernel fills these in, not the peer. On an accepted socket they describe the process that
// connected; on a connecting one, the process that called listen.
std::optional<::ucred> peerCredentials(ChannelHandle connection) {
  ::ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(static_cast<int>(connection), SOL_SOCKET, SO_PEERCRED, &credentials, &length) !=
      0) {
    return std::nullopt;
  }
  return credentials;
}

std::optional<::sockaddr_un> socketAddress(const std::string& path) {
  ::sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit with its terminating zero: where sun_path has 108 bytes, as on Linux, 107
  // characters pass and 108 do not. Refusing here avoids binding to a shortened name.
  if (path.empty() || path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Owns the socket, its file and the accepting thread. Handlers run on that thread, so they must
// not destroy the listener: the destructor would then join its own thread.
class PosixChannelListener final : public ChannelListener {
 public:
  PosixChannelListener(FileDescriptor socket, std::string path, FileDescriptor wakeRead,
                       FileDescriptor wakeWrite, ListenHandlers handlers)
      : socket_(std::move(socket)),
        path_(std::move(path)),
        wakeRead_(std::move(wakeRead)),
        wakeWrite_(std::move(wakeWrite)),
        handlers_(std::move(handlers)),
        thread_([this] { serve(); }) {}

  ~PosixChannelListener() override {
    const char stop = 0;
    // The byte makes the pipe readable, which ends either poll in serve. A signal may interrupt
    // the write, and losing the byte would leave the join below waiting for good.
    while (::write(wakeWrite_.get(), &stop, 1) < 0 && errno == EINTR) {
    }
    // Joined before the socket file goes and before the members close, since the thread uses their
    // descriptors until it returns.
    thread_.join();
    ::unlink(path_.c_str());
  }

  PosixChannelListener(const PosixChannelListener&) = delete;
  PosixChannelListener& operator=(const PosixChannelListener&) = delete;

 private:
  void serve() {
    ::pthread_setname_np(::pthread_self(), "bonko-channel");
    std::array<pollfd, 2> watched{pollfd{socket_.get(), POLLIN, 0},
                                  pollfd{wakeRead_.get(), POLLIN, 0}};
    while (true) {
      // No timeout: the thread sleeps until a client connects or the destructor writes to the
      // pipe.
      if (::poll(watched.data(), watched.size(), -1) < 0) {
        if (errno == EINTR) continue;
        handlers_.refused("the channel stopped listening: " + errorText(errno));
        return;
      }
      // Looked at before the socket, so a stop wins over connections still waiting.
      if (watched[1].revents != 0) return;
      // The listening socket is non-blocking, so a client that vanished after the poll gives an
      // error here. A blocking accept could hang and keep the destructor waiting.
      FileDescriptor connection(
          ::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!connection.valid()) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // The waiting connection stays there, so the socket stays readable:
          // without a pause this would spin until a descriptor is free again.
          if (!outOfFiles_) handlers_.refused("cannot take connections: " + errorText(errno));
          // Stays set until a connection is taken again, so one long shortage is reported once and
          // not at every retry.
          outOfFiles_ = true;
          pollfd wake{wakeRead_.get(), POLLIN, 0};
          // The pause is a poll on the wake pipe rather than a sleep, so a stop during it takes
          // effect at once; on a timeout the loop tries again.
          if (::poll(&wake, 1, kOutOfFilesPauseMs) > 0) return;
        }
        continue;  // otherwise gone again before it was taken
      }
      outOfFiles_ = false;
      // A refused connection is closed when `connection` goes out of scope at the end of this
      // turn.
      if (auto refused = refusedClient(connection.get())) {
        handlers_.refused(*refused);
        continue;
      }
      // Ownership passes to the handler, which must see that the descriptor is closed.
      handlers_.accepted(connection.release());
    }
  }

  FileDescriptor socket_;
  std::string path_;
  FileDescriptor wakeRead_;
  FileDescriptor wakeWrite_;
  ListenHandlers handlers_;
  bool outOfFiles_ = false;
  // Declared last so that it starts once the other members are built; serve reads them from its
  // first line.
  std::thread thread_;
};

}  // namespace

// Tries the runtime folder first and the cache folder second. If both fail, the answer carries
// both reasons.
std::variant<ChannelPlace, NoChannelPlace> channelPlace(std::string_view applicationId) {
  std::string whyNoRuntime;
  std::string whyNoCache;
  auto folder = runtimeFolder(whyNoRuntime);
  if (!folder) folder = cacheRunFolder(whyNoCache);
  if (!folder) {
    return NoChannelPlace{whyNoRuntime + ", and no private folder of ours instead: " + whyNoCache};
  }
  const std::string base = *folder + "/" + std::string(applicationId);
  // In /run/user/1000 with the id "app" this gives /run/user/1000/app.lock and
  // /run/user/1000/app.socket. The lock is merely named here, not taken.
  ChannelPlace place{base + ".lock", base + ".socket"};
  if (!socketAddress(place.address)) {
    return NoChannelPlace{"the socket path " + place.address + " is too long"};
  }
  return place;
}

// The caller must already hold the lock, because the socket file found at this address is removed
// without asking. Once bind has succeeded, the failure paths below remove the new file again.
std::variant<std::unique_ptr<ChannelListener>, std::string> listenOnChannel(
    const ChannelPlace& place, ListenHandlers handlers) {
  const auto address = socketAddress(place.address);
  if (!address) return "the socket path " + place.address + " is too long";
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.valid()) return "cannot make a socket: " + errorText(errno);
  // Whatever is there was left by a run that ended without cleaning up: the
  // caller holds the lock.
  ::unlink(place.address.c_str());
  // Creates the socket file, and would fail if the name still existed.
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return "cannot listen on " + place.address + ": " + errorText(errno);
  }
  // The folder already keeps others out; the socket says so too.
  ::chmod(place.address.c_str(), 0600);
  // Clients are turned away until this call, so the file's mode is already set when the first one
  // can connect.
  if (::listen(socket.get(), kListenBacklog) != 0) {
    // Kept because the unlink may change errno before the message is made.
    const int error = errno;
    ::unlink(place.address.c_str());
    return "cannot listen on " + place.address + ": " + errorText(error);
  }
  std::array<int, 2> wake{};
  if (::pipe2(wake.data(), O_CLOEXEC) != 0) {
    const int error = errno;
    ::unlink(place.address.c_str());
    return "cannot make the channel's wake-up pipe: " + errorText(error);
  }
  // The thread starts inside this constructor, so a handler can be called before the caller has
  // the listener in hand.
  return std::unique_ptr<ChannelListener>(std::make_unique<PosixChannelListener>(
      std::move(socket), place.address, FileDescriptor(wake[0]), FileDescriptor(wake[1]),
      std::move(handlers)));
}

// Failures up to the connect count as nobody listening; a server that answers but is not the
// expected process is a different outcome. On success the caller owns the returned handle, which
// is non-blocking.
ChannelConnectOutcome connectToChannel(const ChannelPlace& place, std::int64_t instancePid) {
  const auto address = socketAddress(place.address);
  if (!address) return ChannelNotListening{};
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.valid()) return ChannelNotListening{};
  // A Unix socket connects at once or not at all (a full backlog is EAGAIN).
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return ChannelNotListening{};
  }
  if (auto refused = refusedServer(socket.get(), instancePid)) return ChannelWrongPeer{*refused};
  return ChannelConnected{socket.release()};
}

// Compares the user and not the process, since a client may be any process of this user. Nothing
// returned means accepted.
std::optional<std::string> refusedClient(ChannelHandle connection) {
  const auto credentials = peerCredentials(connection);
  if (!credentials) return "a connection whose peer cannot be told: " + errorText(errno);
  if (credentials->uid != ::geteuid()) {
    return "a connection from another user's process (uid " + std::to_string(credentials->uid) +
           ", pid " + std::to_string(credentials->pid) + ")";
  }
  return std::nullopt;
}

// Stricter than the client check: the pid must match too. If the lock is held by 4100 and the
// socket was opened by 4200, the connection is refused although both belong to the same user.
std::optional<std::string> refusedServer(ChannelHandle connection, std::int64_t instancePid) {
  const auto credentials = peerCredentials(connection);
  if (!credentials) return "its peer cannot be told: " + errorText(errno);
  if (credentials->uid != ::geteuid()) {
    return "it is served by another user (uid " + std::to_string(credentials->uid) + ")";
  }
  if (credentials->pid != instancePid) {
    return "it is served by process " + std::to_string(credentials->pid) +
           ", not by the one holding the lock (" + std::to_string(instancePid) + ")";
  }
  return std::nullopt;
}

void closeChannelHandle(ChannelHandle connection) { ::close(static_cast<int>(connection)); }

}  // namespace bonko
