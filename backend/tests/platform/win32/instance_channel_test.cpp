#include "platform/instance_channel.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "accepted_channels.h"
#include "core/utf8_path.h"

namespace bonko {
namespace {

using namespace std::chrono_literals;

// A name of the test's own, so test programs running side by side never meet.
std::string testApplicationId() {
  std::random_device random;
  return "app.bonko.ChannelTest" + std::to_string(random());
}

ChannelPlace placeFor(const std::string& applicationId) {
  auto place = channelPlace(applicationId);
  EXPECT_TRUE(std::holds_alternative<ChannelPlace>(place))
      << std::get<NoChannelPlace>(place).reason;
  return std::get<ChannelPlace>(place);
}

std::wstring wide(const std::string& text) { return pathFromUtf8(text).wstring(); }

// Both ends are overlapped handles, as Qt's local socket uses them.
bool transfer(ChannelHandle handle, std::string& bytes, bool write) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const auto pipe = reinterpret_cast<HANDLE>(handle);
  DWORD done = 0;
  const BOOL started =
      write ? WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped)
            : ReadFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped);
  const bool ok = (started != 0 || GetLastError() == ERROR_IO_PENDING) &&
                  GetOverlappedResult(pipe, &overlapped, &done, TRUE) != 0;
  CloseHandle(overlapped.hEvent);
  bytes.resize(done);
  return ok;
}

TEST(Win32InstanceChannel, IsNamedAfterTheUsersSidAndSession) {
  const std::string id = testApplicationId();
  const ChannelPlace place = placeFor(id);
  DWORD session = 0;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
  const std::string prefix = "\\\\.\\pipe\\" + id + "-S-1-";
  EXPECT_EQ(place.address.substr(0, prefix.size()), prefix) << place.address;
  const std::string suffix = "-" + std::to_string(session);
  EXPECT_TRUE(place.address.ends_with(suffix)) << place.address;
  const std::string name = place.address.substr(std::string("\\\\.\\pipe\\").size());
  EXPECT_EQ(utf8FromPath(place.lockFile.filename()), name + ".lock");
  // Another program's name is another pipe.
  EXPECT_NE(placeFor(id + "x").address, place.address);
}

TEST(Win32InstanceChannel, ANameAlreadyServedIsNotJoined) {
  const ChannelPlace place = placeFor(testApplicationId());
  // A squatter that made the pipe first, with the default access a service or
  // another user's program would give it.
  const HANDLE squatter =
      CreateNamedPipeW(wide(place.address).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                       PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
  ASSERT_NE(squatter, INVALID_HANDLE_VALUE);
  Accepted accepted;
  const auto listening = listenOnChannel(place, accepted.handlers());
  EXPECT_TRUE(std::holds_alternative<std::string>(listening));
  CloseHandle(squatter);

  // Nor is our own: a second instance of the program cannot serve beside the first.
  const auto first = listenOnChannel(place, accepted.handlers());
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ChannelListener>>(first))
      << std::get<std::string>(first);
  const auto second = listenOnChannel(place, accepted.handlers());
  EXPECT_TRUE(std::holds_alternative<std::string>(second));
}

TEST(Win32InstanceChannel, AClientTalksOnlyToTheLockHolder) {
  const ChannelPlace place = placeFor(testApplicationId());
  EXPECT_TRUE(
      std::holds_alternative<ChannelNotListening>(connectToChannel(place, GetCurrentProcessId())));

  Accepted accepted;
  auto listening = listenOnChannel(place, accepted.handlers());
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ChannelListener>>(listening))
      << std::get<std::string>(listening);

  // Twice, so the listener has made its next instance after the first connection.
  for (int round = 0; round < 2; ++round) {
    const auto outcome = connectToChannel(place, GetCurrentProcessId());
    ASSERT_TRUE(std::holds_alternative<ChannelConnected>(outcome));
    const ChannelHandle client = std::get<ChannelConnected>(outcome).handle;
    const auto server = accepted.next();
    ASSERT_TRUE(server.has_value());
    EXPECT_EQ(refusedClient(*server), std::nullopt);
    EXPECT_EQ(refusedServer(client, GetCurrentProcessId()), std::nullopt);

    std::string request = "status\n";
    ASSERT_TRUE(transfer(client, request, true));
    std::string received(64, '\0');
    ASSERT_TRUE(transfer(*server, received, false));
    EXPECT_EQ(received, "status\n");
    closeChannelHandle(client);
    closeChannelHandle(*server);
  }
  {
    const std::lock_guard lock(accepted.mutex);
    EXPECT_TRUE(accepted.refusals.empty()) << accepted.refusals.front();
  }

  // Served by this process, but the lock names another: nothing is sent.
  const auto wrong = connectToChannel(place, GetCurrentProcessId() + 4);
  ASSERT_TRUE(std::holds_alternative<ChannelWrongPeer>(wrong));
  EXPECT_NE(std::get<ChannelWrongPeer>(wrong).reason.find("holding the lock"), std::string::npos);

  // Once the listener and its connections are gone the name is free again, for
  // the next instance.
  std::get<std::unique_ptr<ChannelListener>>(listening).reset();
  accepted.closeAll();
  EXPECT_TRUE(
      std::holds_alternative<ChannelNotListening>(connectToChannel(place, GetCurrentProcessId())));
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<ChannelListener>>(
      listenOnChannel(place, accepted.handlers())));
}

TEST(Win32InstanceChannel, AServerOtherThanTheLockHolderIsToldNothing) {
  // A pipe of the same name made by someone else first: the client finds it, but
  // its server is not the lock holder, and nothing is written to it.
  const ChannelPlace place = placeFor(testApplicationId());
  const HANDLE squatter =
      CreateNamedPipeW(wide(place.address).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                       PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
  ASSERT_NE(squatter, INVALID_HANDLE_VALUE);
  // The lock names a process that is not this one (the squatter is).
  const auto outcome = connectToChannel(place, GetCurrentProcessId() + 4);
  EXPECT_TRUE(std::holds_alternative<ChannelWrongPeer>(outcome));
  DWORD available = 0;
  const bool peeked = PeekNamedPipe(squatter, nullptr, 0, nullptr, &available, nullptr) != 0;
  EXPECT_TRUE(!peeked || available == 0) << available;
  CloseHandle(squatter);
}

}  // namespace
}  // namespace bonko
