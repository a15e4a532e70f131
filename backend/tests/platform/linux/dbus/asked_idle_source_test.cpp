#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QString>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log_lines.h"
#include "platform/linux/dbus/idle_source.h"
#include "platform/linux/dbus/private_bus.h"

namespace bonko {
namespace {

using namespace std::chrono_literals;

using testing_bus::application;
using testing_bus::spinUntil;

// GNOME's idle monitor as a peer that holds every question until the test
// answers it.
class HeldIdleMonitor final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("GetIdletime")) return false;
    std::lock_guard lock(mutex_);
    held_.push_back({message, connection});
    ++asked_;
    return true;
  }

  int held() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(held_.size());
  }
  int asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  void answer(qulonglong idleMs) {
    reply([idleMs](const QDBusMessage& m) { return m.createReply(QVariant::fromValue(idleMs)); });
  }
  void refuse() {
    reply([](const QDBusMessage& m) {
      return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                QStringLiteral("not here"));
    });
  }

 private:
  struct Question {
    QDBusMessage message;
    QDBusConnection connection;
  };
  void reply(const std::function<QDBusMessage(const QDBusMessage&)>& make) {
    std::unique_lock lock(mutex_);
    ASSERT_FALSE(held_.empty());
    Question question = std::move(held_.front());
    held_.pop_front();
    lock.unlock();
    question.connection.send(make(question.message));
  }

  std::mutex mutex_;
  std::deque<Question> held_;
  int asked_ = 0;
};

// The source on a private peer-to-peer connection to the held monitor, with a
// clock the test moves.
class AskedIdleSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    server_ = std::make_unique<QDBusServer>(QStringLiteral("unix:tmpdir=/tmp"));
    ASSERT_TRUE(server_->isConnected()) << server_->lastError().message().toStdString();
    // Heard on the main thread (the server's), like everything the test touches.
    QObject::connect(server_.get(), &QDBusServer::newConnection, server_.get(),
                     [this](const QDBusConnection& connection) {
                       QDBusConnection peer(connection);
                       peer.registerVirtualObject(
                           QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &monitor_);
                       peers_.push_back(peer);
                     });
    static int connections = 0;
    name_ = QStringLiteral("asked-idle-source-%1").arg(++connections);
    auto bus = QDBusConnection::connectToPeer(server_->address(), name_);
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    ASSERT_TRUE(spinUntil([this] { return !peers_.empty(); }));
    source_ = makeMutterIdleSource(bus, [this] { return now_; });
  }

  void TearDown() override {
    source_.reset();
    for (auto& peer : peers_) {
      peer.unregisterObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"));
    }
    QDBusConnection::disconnectFromPeer(name_);
    server_.reset();
  }

  // One of the page's polls, `after` the last.
  std::optional<std::uint64_t> poll(std::chrono::milliseconds after = 1000ms) {
    now_ += after;
    return source_->idleMilliseconds();
  }

  QuestionPace::Clock::time_point now_{};
  HeldIdleMonitor monitor_;
  std::unique_ptr<QDBusServer> server_;
  std::vector<QDBusConnection> peers_;
  QString name_;
  std::unique_ptr<IdleSource> source_;
};

TEST_F(AskedIdleSourceTest, ASlowAnswerCountsOnInsteadOfReadingAsInput) {
  // The first question: nothing known yet, and the chooser is to wait for it.
  EXPECT_EQ(poll(), std::nullopt);
  EXPECT_TRUE(source_->answerComing());
  ASSERT_TRUE(spinUntil([&] { return monitor_.held() == 1; }));
  monitor_.answer(4000);
  ASSERT_TRUE(spinUntil([&] { return source_->idleMilliseconds().has_value(); }));
  EXPECT_EQ(source_->idleMilliseconds(), 4000U);

  // The next question is held, as a busy compositor would: every poll
  // meanwhile counts on, and asks nothing more.
  EXPECT_EQ(poll(), 5000U);
  ASSERT_TRUE(spinUntil([&] { return monitor_.held() == 1; }));
  EXPECT_EQ(poll(250ms), 5250U);
  EXPECT_EQ(poll(250ms), 5500U);
  EXPECT_EQ(poll(1000ms), 6500U);
  EXPECT_EQ(poll(3000ms), 9500U);
  QCoreApplication::processEvents();
  EXPECT_EQ(monitor_.asked(), 2);

  // Its answer at last, as it stood when asked: the count stands. Once it is
  // in, the next poll asks again.
  monitor_.answer(5000);
  ASSERT_TRUE(spinUntil([&] {
    poll(0ms);
    return monitor_.asked() == 3;
  }));
  EXPECT_EQ(poll(0ms), 9500U);
  // Input: the answer says 0, and from there it counts on.
  monitor_.answer(0);
  ASSERT_TRUE(spinUntil([&] { return poll(0ms) == 0U; }));
  EXPECT_EQ(poll(500ms), 500U);
}

TEST_F(AskedIdleSourceTest, ARefusalIsNoAnswerAndNothingToWaitFor) {
  EXPECT_EQ(poll(), std::nullopt);
  ASSERT_TRUE(spinUntil([&] { return monitor_.held() == 1; }));
  monitor_.answer(1000);
  ASSERT_TRUE(spinUntil([&] { return poll(0ms).has_value(); }));
  EXPECT_EQ(poll(), 2000U);
  ASSERT_TRUE(spinUntil([&] { return monitor_.held() == 1; }));
  monitor_.refuse();
  ASSERT_TRUE(spinUntil([&] { return !poll(0ms).has_value(); }));
  EXPECT_FALSE(source_->answerComing());
}

TEST_F(AskedIdleSourceTest, AMonitorThatFallsSilentIsCountedOnAndSaidOnce) {
  LogLines warnings("bonko.idle");
  EXPECT_EQ(poll(), std::nullopt);
  ASSERT_TRUE(spinUntil([&] { return monitor_.held() == 1; }));
  monitor_.answer(1000);
  ASSERT_TRUE(spinUntil([&] { return poll(0ms).has_value(); }));
  // Never answered again (the real call gives up after seconds; this clock is faster).
  for (int second = 1; second <= 120; ++second) EXPECT_EQ(poll(), 1000U + second * 1000U);
  ASSERT_TRUE(spinUntil([&] { return monitor_.asked() == 2; }));
  EXPECT_EQ(monitor_.held(), 1);

  EXPECT_EQ(warnings.lines, std::vector<std::string>{
                                "GNOME's idle monitor has not answered for 60 s; the idle time "
                                "counts on from its last answer"});
}

TEST_F(AskedIdleSourceTest, AfterAGapInTheAskingTheNextAnswerIsWaitedFor) {
  EXPECT_EQ(poll(), std::nullopt);
  ASSERT_TRUE(spinUntil([&] { return monitor_.held() == 1; }));
  monitor_.answer(600000);
  ASSERT_TRUE(spinUntil([&] { return poll(0ms).has_value(); }));
  // Paused for half an hour: nobody asked, so ten minutes then say nothing now.
  EXPECT_EQ(poll(30min), std::nullopt);
  EXPECT_TRUE(source_->answerComing());
  ASSERT_TRUE(spinUntil([&] { return monitor_.held() == 1; }));
  monitor_.answer(2000);
  ASSERT_TRUE(spinUntil([&] { return poll(0ms) == 2000U; }));
}

}  // namespace
}  // namespace bonko
