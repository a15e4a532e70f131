// The udev device watcher on a real kernel event socket. Messages in the format
// udevd sends are multicast on the udev netlink group of a private network
// namespace, so nothing else on the machine sees them; a private mount namespace
// gives /run/udev/control, without which libudev does not listen at all. Needs
// root (CAP_SYS_ADMIN and CAP_NET_ADMIN); skipped without it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/udev/device_watcher.h"
#include "platform/posix/file_descriptor.h"
#include "running_watcher.h"

namespace bonko {
namespace {

namespace fs = std::filesystem;

// libudev filters in the kernel on these hashes of subsystem and device type.
std::uint32_t murmurHash2(const std::string& text) {
  constexpr std::uint32_t m = 0x5bd1e995;
  auto len = static_cast<std::uint32_t>(text.size());
  std::uint32_t h = len;
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  while (len >= 4) {
    std::uint32_t k;
    std::memcpy(&k, data, 4);
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
    data += 4;
    len -= 4;
  }
  switch (len) {
    case 3:
      h ^= static_cast<std::uint32_t>(data[2]) << 16;
      [[fallthrough]];
    case 2:
      h ^= static_cast<std::uint32_t>(data[1]) << 8;
      [[fallthrough]];
    case 1:
      h ^= data[0];
      h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

struct UdevHeader {
  char prefix[8];
  std::uint32_t magic;
  std::uint32_t headerSize;
  std::uint32_t propertiesOffset;
  std::uint32_t propertiesLength;
  std::uint32_t subsystemHash;
  std::uint32_t devtypeHash;
  std::uint32_t tagBloomHigh;
  std::uint32_t tagBloomLow;
};

// One device event as udevd multicasts it to libudev monitors.
std::vector<char> udevMessage(const std::string& action, int seqnum) {
  std::string properties;
  const std::string lines[] = {"ACTION=" + action, "DEVPATH=/devices/pci0000:00/usb1/1-1",
                               "SUBSYSTEM=usb", "DEVTYPE=usb_device",
                               "SEQNUM=" + std::to_string(seqnum)};
  for (const std::string& line : lines) {
    properties += line;
    properties.push_back('\0');
  }
  UdevHeader header{};
  std::memcpy(header.prefix, "libudev", 8);
  header.magic = htonl(0xfeedcafe);
  header.headerSize = sizeof header;
  header.propertiesOffset = sizeof header;
  header.propertiesLength = static_cast<std::uint32_t>(properties.size());
  header.subsystemHash = htonl(murmurHash2("usb"));
  header.devtypeHash = htonl(murmurHash2("usb_device"));
  std::vector<char> message(sizeof header + properties.size());
  std::memcpy(message.data(), &header, sizeof header);
  std::memcpy(message.data() + sizeof header, properties.data(), properties.size());
  return message;
}

// The descriptor of the kernel's device event family that is not `except`: the
// watcher's socket.
std::optional<int> findUeventSocket(int except) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    int fd = 0;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    if (fd == except) continue;
    int family = 0;
    int protocol = 0;
    socklen_t size = sizeof family;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &family, &size) != 0 || family != AF_NETLINK) {
      continue;
    }
    size = sizeof protocol;
    if (getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) == 0 &&
        protocol == NETLINK_KOBJECT_UEVENT) {
      return fd;
    }
  }
  return std::nullopt;
}

class UdevNetlinkTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for private namespaces";
    // Still one thread here, as unsharing the mount namespace requires.
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
      GTEST_SKIP() << "cannot make private namespaces: " << std::strerror(errno);
    }
    ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    ASSERT_EQ(::mount("tmpfs", "/run", "tmpfs", 0, "size=1m"), 0);
    fs::create_directory("/run/udev");
    std::ofstream("/run/udev/control").put('\n');

    sender_ = std::make_unique<FileDescriptor>(
        ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT));
    ASSERT_GE(sender_->get(), 0) << std::strerror(errno);
  }

  // Multicasts `count` plug events to every libudev monitor in the namespace.
  void send(int count) {
    sockaddr_nl to{};
    to.nl_family = AF_NETLINK;
    to.nl_groups = 2;  // udev's group; 1 is the kernel's own
    for (int i = 0; i < count; ++i) {
      const auto message = udevMessage(i % 2 == 0 ? "add" : "remove", ++seqnum_);
      ASSERT_EQ(::sendto(sender_->get(), message.data(), message.size(), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to),
                static_cast<ssize_t>(message.size()))
          << std::strerror(errno);
    }
  }

  std::unique_ptr<FileDescriptor> sender_;
  int seqnum_ = 0;
};

TEST_F(UdevNetlinkTest, APlugEventOnTheKernelSocketIsReported) {
  auto watcher = makeUdevDeviceWatcher();
  ASSERT_NE(watcher, nullptr);
  RunningWatcher running(std::move(watcher));
  send(1);
  EXPECT_EQ(running.waitForReports(1), 1);
}

// A burst of device events overflows the socket; the kernel drops what does not
// fit and flags the socket. The watcher must read on, not give up for the session.
TEST_F(UdevNetlinkTest, AnOverflowingBurstLeavesTheWatcherListening) {
  auto watcher = makeUdevDeviceWatcher();
  ASSERT_NE(watcher, nullptr);
  const std::optional<int> socket = findUeventSocket(sender_->get());
  ASSERT_TRUE(socket);
  // The smallest buffer the kernel allows, so a few dozen events overflow it.
  const int tiny = 1;
  ASSERT_EQ(setsockopt(*socket, SOL_SOCKET, SO_RCVBUFFORCE, &tiny, sizeof tiny), 0);
  send(500);
  pollfd flagged{*socket, POLLIN, 0};
  ASSERT_EQ(::poll(&flagged, 1, 0), 1);
  ASSERT_NE(flagged.revents & POLLERR, 0) << "the burst did not overflow the socket";

  RunningWatcher running(std::move(watcher));
  ASSERT_GE(running.waitForReports(1), 1) << "the events that fitted were not read";
  // Whatever was queued has been read once the count holds still.
  int settled = running.reports();
  for (int same = 0; same < 3;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int now = running.reports();
    same = now == settled ? same + 1 : 0;
    settled = now;
  }
  send(1);
  EXPECT_EQ(running.waitForReports(settled + 1), settled + 1);
}

}  // namespace
}  // namespace bonko
