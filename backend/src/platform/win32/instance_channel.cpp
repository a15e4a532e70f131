/*
 * Serves a named pipe to processes of the same user and log-in session, and connects to one as a
 * client. channelPlace derives the lock path and pipe address from the user's SID and the session,
 * so both sides arrive at the same names. listenOnChannel claims the address and starts a thread
 * that hands over accepted connections, while connectToChannel opens the other end. Each side asks
 * the system for its peer's process and session and puts them through refusedProcess before
 * passing the connection on. A handle passed on belongs to the receiver.
 */
#include "platform/instance_channel.h"

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <array>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "core/utf8_path.h"
#include "platform/win32/system_message.h"

namespace bonko {
namespace {

constexpr DWORD kPipeBufferBytes = 4096;
constexpr std::wstring_view kPipePrefix = L"\\\\.\\pipe\\";

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Pipe and file calls fail with INVALID_HANDLE_VALUE, event and process calls with null. Folding
// both into null lets one test for an empty Handle cover them all.
Handle owned(HANDLE handle) { return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle); }

std::wstring wide(std::string_view utf8) { return pathFromUtf8(utf8).wstring(); }
std::string narrow(const std::wstring& text) { return utf8FromPath(std::filesystem::path(text)); }

std::string lastError(const std::string& what) {
  // Read before any string work, which could itself change the thread's last error.
  const DWORD error = GetLastError();
  return what + ": " + systemMessage(error);
}

// The user a token belongs to, as the bytes of its SID.
std::vector<BYTE> tokenUser(HANDLE token) {
  DWORD size = 0;
  // Meant to fail: without a buffer it only reports the size needed, which varies with the length
  // of the SID.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  const DWORD length = GetLengthSid(user->User.Sid);
  const auto* first = static_cast<const BYTE*>(user->User.Sid);
  // Copied out because the SID pointer leads into buffer, which is gone once this function
  // returns.
  return {first, first + length};
}

// Empty when the process or its token cannot be opened; refusedProcess turns that into a refusal.
std::vector<BYTE> processUser(DWORD pid) {
  const Handle process = owned(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  HANDLE token = nullptr;
  if (!OpenProcessToken(process.get(), TOKEN_QUERY, &token)) return {};
  const Handle tokenHandle = owned(token);
  return tokenUser(token);
}

// Asked once, on first use, and kept. A failed lookup is kept too, as an empty vector, so callers
// test for empty before relying on it.
const std::vector<BYTE>& ourUser() {
  static const std::vector<BYTE> user = [] {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::vector<BYTE>{};
    const Handle tokenHandle = owned(token);
    return tokenUser(token);
  }();
  return user;
}

DWORD ourSession() {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return session;
}

// Whether the process `pid` in `session` runs as this user in this session.
std::optional<std::string> refusedProcess(DWORD pid, ULONG session) {
  // The result is the reason to refuse, and empty means the process passed. The session goes first
  // because comparing it needs no process to be opened.
  if (session != ourSession()) {
    return "process " + std::to_string(pid) + " is in another session (" + std::to_string(session) +
           ")";
  }
  const std::vector<BYTE> user = processUser(pid);
  if (user.empty()) return "the user of process " + std::to_string(pid) + " cannot be told";
  // An unknown user on either side is a refusal, so two failed lookups can never pass as equal.
  if (ourUser().empty() || user != ourUser()) {
    return "process " + std::to_string(pid) + " runs as another user";
  }
  return std::nullopt;
}

// Only this user's SID may open the pipe or make instances of it; nobody else is
// named, so nobody else gets in, the local system included.
class UserOnlyAttributes {
 public:
  UserOnlyAttributes() {
    const std::vector<BYTE>& user = ourUser();
    if (user.empty()) return;
    sid_ = user;
    // ACCESS_ALLOWED_ACE already contains the first four bytes of the SID, so this is four more
    // than needed: a 28-byte SID gives 8 + 12 + 28 = 48, of which 44 are used.
    const DWORD aclBytes = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid_.data());
    acl_.resize(aclBytes);
    auto* acl = reinterpret_cast<ACL*>(acl_.data());
    // Each step needs the one before it, and the first failure leaves ready_ false.
    ready_ = InitializeAcl(acl, aclBytes, ACL_REVISION) &&
             AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid_.data()) &&
             InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
             SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  // attributes_ points at descriptor_, which points into acl_. A copy would still point into the
  // object it was copied from.
  UserOnlyAttributes(const UserOnlyAttributes&) = delete;
  UserOnlyAttributes& operator=(const UserOnlyAttributes&) = delete;

  // Null unless every step succeeded. CreateNamedPipeW takes null to mean the default access list,
  // so listenOnChannel checks for it before making the pipe.
  SECURITY_ATTRIBUTES* get() { return ready_ ? &attributes_ : nullptr; }

 private:
  std::vector<BYTE> sid_;
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ready_ = false;
};

// One instance of the pipe, ready for a client. The first is made with
// FILE_FLAG_FIRST_PIPE_INSTANCE: if the name is taken (another user's squatter,
// or another instance of ours) this fails instead of joining it. Overlapped, as
// Qt's local socket reads and writes the handle it adopts that way.
Handle makeInstance(const std::wstring& name, UserOnlyAttributes& attributes, bool first) {
  DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
  if (first) openMode |= FILE_FLAG_FIRST_PIPE_INSTANCE;
  return owned(CreateNamedPipeW(
      name.c_str(), openMode,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, kPipeBufferBytes, kPipeBufferBytes, 0, attributes.get()));
}

// Holds the instance waiting for the next client and the thread that serves it. Both handlers are
// called on that thread, so they must not destroy the listener: its destructor would then join the
// thread it runs on.
class Win32ChannelListener final : public ChannelListener {
 public:
  Win32ChannelListener(std::wstring name, Handle firstInstance, Handle stop,
                       std::unique_ptr<UserOnlyAttributes> attributes, ListenHandlers handlers)
      : name_(std::move(name)),
        waiting_(std::move(firstInstance)),
        stop_(std::move(stop)),
        attributes_(std::move(attributes)),
        handlers_(std::move(handlers)),
        thread_([this] { serve(); }) {}

  ~Win32ChannelListener() override {
    // The stop event is manual-reset and stays set, so the thread notices it whether it is waiting
    // now or only reaches its next check later.
    SetEvent(stop_.get());
    thread_.join();
  }

  Win32ChannelListener(const Win32ChannelListener&) = delete;
  Win32ChannelListener& operator=(const Win32ChannelListener&) = delete;

 private:
  void serve() {
    const Handle connected = owned(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!connected) {
      handlers_.refused(lastError("the channel stopped listening"));
      return;
    }
    while (true) {
      OVERLAPPED overlapped{};
      overlapped.hEvent = connected.get();
      ResetEvent(connected.get());
      // An overlapped connect returns zero even when all is well. ERROR_IO_PENDING means no client
      // yet; ERROR_PIPE_CONNECTED means one came between the making of the instance and this call.
      // With other errors isConnected stays false and the instance is replaced below.
      bool isConnected = ConnectNamedPipe(waiting_.get(), &overlapped) != 0;
      if (!isConnected) {
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_CONNECTED) {
          isConnected = true;
        } else if (error == ERROR_IO_PENDING) {
          const std::array<HANDLE, 2> events{connected.get(), stop_.get()};
          const DWORD woke = WaitForMultipleObjects(2, events.data(), FALSE, INFINITE);
          if (woke != WAIT_OBJECT_0) {
            // Cancelling is only a request. The system may write to overlapped, a local of this
            // loop, until the operation has ended, so the call after it waits for that before
            // returning.
            CancelIoEx(waiting_.get(), &overlapped);
            DWORD ignored = 0;
            GetOverlappedResult(waiting_.get(), &overlapped, &ignored, TRUE);
            return;
          }
          DWORD ignored = 0;
          isConnected = GetOverlappedResult(waiting_.get(), &overlapped, &ignored, FALSE) != 0;
        }
      }
      // When both events are set the wait reports the lower index, the connection, and a client
      // that was already there skips the wait altogether. Stop is therefore looked at again here.
      if (WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0) return;
      // The next instance before this one is handed over: a pipe whose last
      // instance closes is gone, and its name free for anyone to take.
      Handle next = makeInstance(name_, *attributes_, false);
      if (!next) {
        handlers_.refused(lastError("the channel stopped listening"));
        return;
      }
      // From here client owns the old instance and closes it on every path except the final
      // release().
      Handle client = std::exchange(waiting_, std::move(next));
      if (!isConnected) continue;  // the client left before it was taken
      if (auto refused = refusedClient(reinterpret_cast<ChannelHandle>(client.get()))) {
        DisconnectNamedPipe(client.get());
        handlers_.refused(*refused);
        continue;
      }
      // Ownership passes to the handler, which has to close the handle in the end.
      handlers_.accepted(reinterpret_cast<ChannelHandle>(client.release()));
    }
  }

  std::wstring name_;
  Handle waiting_;
  Handle stop_;
  std::unique_ptr<UserOnlyAttributes> attributes_;
  ListenHandlers handlers_;
  std::thread thread_;
};

}  // namespace

std::variant<ChannelPlace, NoChannelPlace> channelPlace(std::string_view applicationId) {
  const std::vector<BYTE>& user = ourUser();
  if (user.empty()) return NoChannelPlace{lastError("this process's user cannot be told")};
  LPWSTR sidText = nullptr;
  // The const_cast is only for the signature, which takes a non-const SID; the call just reads it.
  if (!ConvertSidToStringSidW(const_cast<BYTE*>(user.data()), &sidText)) {
    return NoChannelPlace{lastError("this process's user cannot be named")};
  }
  const std::wstring sid = sidText;
  // The text was allocated by the conversion call and must be freed with LocalFree, hence the copy
  // first.
  LocalFree(sidText);
  // The SID, not the user name: names repeat across domains and can be chosen.
  // The session: each log-in session of the user has its own Bonko and its own idle time.
  const std::wstring name = wide(applicationId) + L"-" + sid + L"-" + std::to_wstring(ourSession());
  std::array<wchar_t, MAX_PATH + 1> temp{};
  const DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  // On success the length leaves out the terminating null; when the buffer is too small it is the
  // size needed, which is larger than temp.
  if (length == 0 || length > temp.size()) {
    return NoChannelPlace{lastError("no temporary folder for the instance lock")};
  }
  // For application id "app", SID S-1-5-21-1-2-3-1001 and session 2, the lock file is
  // app-S-1-5-21-1-2-3-1001-2.lock and the pipe has the same name without the suffix.
  return ChannelPlace{std::filesystem::path(std::wstring(temp.data(), length)) / (name + L".lock"),
                      narrow(std::wstring(kPipePrefix) + name)};
}

std::variant<std::unique_ptr<ChannelListener>, std::string> listenOnChannel(
    const ChannelPlace& place, ListenHandlers handlers) {
  const std::wstring name = wide(place.address);
  auto attributes = std::make_unique<UserOnlyAttributes>();
  if (attributes->get() == nullptr) return lastError("cannot make the channel's access list");
  Handle first = makeInstance(name, *attributes, true);
  if (!first) return lastError("cannot serve " + place.address + " (taken by another process?)");
  // The flag alone would do; counting says the same where it is not honoured
  // (Wine): an instance that is not the only one joined someone else's pipe.
  DWORD instances = 0;
  if (!GetNamedPipeHandleStateW(first.get(), nullptr, &instances, nullptr, nullptr, nullptr, 0) ||
      instances != 1) {
    return "cannot serve " + place.address + ": another process serves it already";
  }
  // Manual-reset and initially unset; only the listener's destructor sets it.
  Handle stop = owned(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop) return lastError("cannot make the channel's stop event");
  return std::unique_ptr<ChannelListener>(std::make_unique<Win32ChannelListener>(
      name, std::move(first), std::move(stop), std::move(attributes), std::move(handlers)));
}

ChannelConnectOutcome connectToChannel(const ChannelPlace& place, std::int64_t instancePid) {
  // Identification only: whoever serves the pipe may learn who we are, never act as us.
  Handle pipe = owned(CreateFileW(
      wide(place.address).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
      FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
  // Any failure to open the pipe gives this outcome, whatever its reason.
  if (!pipe) return ChannelNotListening{};
  if (auto refused = refusedServer(reinterpret_cast<ChannelHandle>(pipe.get()), instancePid)) {
    return ChannelWrongPeer{*refused};
  }
  // Released only after the server passed the check; on refusal the Handle closes the pipe itself.
  return ChannelConnected{reinterpret_cast<ChannelHandle>(pipe.release())};
}

std::optional<std::string> refusedClient(ChannelHandle connection) {
  // The handle is only borrowed: neither this check nor refusedServer closes it.
  const auto pipe = reinterpret_cast<HANDLE>(connection);
  ULONG pid = 0;
  ULONG session = 0;
  if (!GetNamedPipeClientProcessId(pipe, &pid) || !GetNamedPipeClientSessionId(pipe, &session)) {
    return lastError("a connection whose client cannot be told");
  }
  if (auto refused = refusedProcess(pid, session)) {
    return "a connection from another user or session: " + *refused;
  }
  return std::nullopt;
}

std::optional<std::string> refusedServer(ChannelHandle connection, std::int64_t instancePid) {
  const auto pipe = reinterpret_cast<HANDLE>(connection);
  ULONG pid = 0;
  ULONG session = 0;
  if (!GetNamedPipeServerProcessId(pipe, &pid) || !GetNamedPipeServerSessionId(pipe, &session)) {
    return lastError("its server cannot be told");
  }
  // Compared as 64 bits, so an instancePid beyond the range of a process id matches nothing. Cut
  // to 32 bits, 4294967300 would pass for process 4.
  if (static_cast<std::int64_t>(pid) != instancePid) {
    return "it is served by process " + std::to_string(pid) +
           ", not by the one holding the lock (" + std::to_string(instancePid) + ")";
  }
  if (auto refused = refusedProcess(pid, session)) return "its server is not ours: " + *refused;
  return std::nullopt;
}

// For connections whose ownership was passed on by release(); call it once for each.
void closeChannelHandle(ChannelHandle connection) {
  CloseHandle(reinterpret_cast<HANDLE>(connection));
}

}  // namespace bonko
