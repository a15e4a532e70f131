/*
 * Checks the do-not-disturb sources against a real D-Bus daemon started for each test, with a
 * double playing the desktop's service. A Desktop record describes one service, SwitchDouble
 * answers reads from it, and the fixtures put source and double on separate connections to the
 * same bus. State reaches the source's isOn() either by a read that the double answers or by a
 * signal that the test sends, and the double's read count tells the two ways apart. Everything
 * arrives asynchronously, so the tests wait with spinUntil. The double's object is registered
 * before its service name is claimed, so that a read prompted by the name finds an object.
 */
#include "platform/linux/dbus/do_not_disturb.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "log_lines.h"
#include "platform/linux/dbus/private_bus.h"

namespace bonko {
namespace {

using testing_bus::PrivateBus;
using testing_bus::spinUntil;

// One desktop's service as the tests drive it: the switch it answers with (or a
// refusal, as a service without it gives), and its change signals.
struct Desktop {
  QString service;
  QString path;
  // The read the source sends: interface and member.
  QString readInterface;
  QString readMember;
  // Only builds the signal for a switch that now stands at `on`; sending it, from the connection
  // that owns the service, is left to the caller.
  std::function<QDBusMessage(bool on)> changeSignal;
};

// Answers the read with the switch as it stands; handled on QtDBus's own thread.
class SwitchDouble final : public QDBusVirtualObject {
 public:
  explicit SwitchDouble(const Desktop& desktop) : desktop_(desktop) {}

  QString introspect(const QString&) const override { return {}; }

  // Returning false hands the call back to QtDBus as unhandled and leaves `reads` alone, so a
  // source that asks with another interface or member neither gets the value nor adds to the
  // count.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != desktop_.readInterface || message.member() != desktop_.readMember) {
      return false;
    }
    // Counted before the reply goes out, so a test that has seen a reply's effect also sees its
    // read counted. Refused reads count too.
    ++reads;
    QDBusConnection peer(connection);
    if (refuse) {
      peer.send(
          message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                                   QStringLiteral("no such property")));
    } else {
      // The inner QDBusVariant makes the reply's type a D-Bus variant, as Properties.Get answers;
      // a bare bool would go out as a plain boolean.
      peer.send(message.createReply(QVariant::fromValue(QDBusVariant(on.load()))));
    }
    return true;
  }

  // Atomic because the tests set and read these on the main thread while handleMessage uses them
  // on QtDBus's.
  std::atomic<bool> on{false};
  std::atomic<bool> refuse{false};
  std::atomic<int> reads{0};

 private:
  // Held by reference, so the Desktop must outlive the double; the ones used here are namespace
  // constants.
  const Desktop& desktop_;
};

const Desktop kNotificationServer{
    .service = QStringLiteral("org.freedesktop.Notifications"),
    .path = QStringLiteral("/org/freedesktop/Notifications"),
    .readInterface = QStringLiteral("org.freedesktop.DBus.Properties"),
    .readMember = QStringLiteral("Get"),
    .changeSignal =
        [](bool on) {
          auto signal =
              QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                         QStringLiteral("PropertiesChanged"));
          // The arguments of PropertiesChanged in their fixed order: the interface, the changed
          // properties with their values, and the names invalidated without a value. For on = true
          // that is {Inhibited: true} and an empty list; the empty list must still be sent, or the
          // signature would no longer be sa{sv}as.
          signal << QStringLiteral("org.freedesktop.Notifications")
                 << QVariantMap{{QStringLiteral("Inhibited"), on}} << QStringList{};
          return signal;
        },
};

const Desktop kXfconf{
    .service = QStringLiteral("org.xfce.Xfconf"),
    .path = QStringLiteral("/org/xfce/Xfconf"),
    .readInterface = QStringLiteral("org.xfce.Xfconf"),
    .readMember = QStringLiteral("GetProperty"),
    .changeSignal =
        [](bool on) {
          auto signal = QDBusMessage::createSignal(QStringLiteral("/org/xfce/Xfconf"),
                                                   QStringLiteral("org.xfce.Xfconf"),
                                                   QStringLiteral("PropertyChanged"));
          // Channel, property, then the new value as a variant, which gives the signature ssv.
          signal << QStringLiteral("xfce4-notifyd") << QStringLiteral("/do-not-disturb")
                 << QVariant::fromValue(QDBusVariant(on));
          return signal;
        },
};

// Pairs a desktop with the factory of the source that reads it. The name ends up in the test's
// name, where gtest accepts only letters, digits and underscores.
struct DesktopCase {
  const char* name;
  const Desktop* desktop;
  std::function<std::unique_ptr<DoNotDisturbSource>(QDBusConnection)> make;
};

// The source on its own connection to a private bus; the desktop's double on
// another, taking and giving up the service's name as the test says.
class DoNotDisturbOnBus : public ::testing::TestWithParam<DesktopCase> {
 protected:
  void SetUp() override {
    // Needed here already, because the connections below are opened before the first spinUntil
    // would create the application.
    testing_bus::application();
    ASSERT_TRUE(bus_.running()) << "dbus-daemon could not be started";
    // QtDBus keeps connections by name for the whole process, and connecting again under a name in
    // use returns the old connection, here one to another test's bus. The counter is shared by all
    // runs of this fixture: dnd-source-1 and dnd-double-1, then dnd-source-2 and so on.
    static int connections = 0;
    const int n = ++connections;
    sourceName_ = QStringLiteral("dnd-source-%1").arg(n);
    doubleName_ = QStringLiteral("dnd-double-%1").arg(n);
    auto sourceBus = QDBusConnection::connectToBus(bus_.address(), sourceName_);
    ASSERT_TRUE(sourceBus.isConnected());
    auto doubleBus = QDBusConnection::connectToBus(bus_.address(), doubleName_);
    ASSERT_TRUE(doubleBus.isConnected());
    // Only the object is registered; the service name stays unclaimed until appear(), so the
    // source starts on a bus where nobody owns it.
    ASSERT_TRUE(doubleBus.registerVirtualObject(desktop().path, &double_));
    source_ = GetParam().make(sourceBus);
  }

  void TearDown() override {
    // The source goes while its connection is still open, and the object is unregistered before
    // the member double_ is destroyed, so that QtDBus has no call left to hand to it.
    source_.reset();
    doubleBus().unregisterObject(desktop().path);
    QDBusConnection::disconnectFromBus(sourceName_);
    QDBusConnection::disconnectFromBus(doubleName_);
  }

  const Desktop& desktop() const { return *GetParam().desktop; }
  // Looks up the open connection by name, so it is of use only between SetUp and TearDown.
  QDBusConnection doubleBus() const { return QDBusConnection(doubleName_); }

  void appear() { ASSERT_TRUE(doubleBus().registerService(desktop().service)); }
  void leave() { ASSERT_TRUE(doubleBus().unregisterService(desktop().service)); }
  void announce(bool on) {
    // The switch is set before the signal goes out, so a read made in answer to the signal would
    // give the same value.
    double_.on = on;
    ASSERT_TRUE(doubleBus().send(desktop().changeSignal(on)));
  }
  // True at once if the source already says so; false when spinUntil gives up.
  bool becomes(bool on) {
    return spinUntil([&] { return source_->isOn() == on; });
  }

  // Declared first and so destroyed last: the daemon outlives the source and the double.
  PrivateBus bus_;
  // GetParam() can be used this early because gtest sets the parameter before it constructs the
  // fixture.
  SwitchDouble double_{*GetParam().desktop};
  QString sourceName_;
  QString doubleName_;
  std::unique_ptr<DoNotDisturbSource> source_;
};

TEST_P(DoNotDisturbOnBus, AServiceThatAppearsLaterIsReadAndFollowed) {
  EXPECT_FALSE(source_->isOn());
  // Set before the name is claimed and without a signal, so only a read prompted by the service's
  // appearance can turn the source on.
  double_.on = true;
  appear();
  ASSERT_TRUE(becomes(true));
  EXPECT_EQ(double_.reads, 1);
  announce(false);
  ASSERT_TRUE(becomes(false));
  announce(true);
  ASSERT_TRUE(becomes(true));
  // Followed through the signals alone.
  EXPECT_EQ(double_.reads, 1);
}

TEST_P(DoNotDisturbOnBus, AServiceLeavingWhileOnReadsOffAndSaysSoOnce) {
  double_.on = true;
  appear();
  ASSERT_TRUE(becomes(true));
  // Created just before the service leaves, so that the single line expected below is about the
  // leaving.
  LogLines warnings("bonko.dbus");
  leave();
  ASSERT_TRUE(becomes(false));
  ASSERT_EQ(warnings.lines.size(), 1U);
  EXPECT_NE(warnings.lines.front().find("left the session bus"), std::string::npos);

  // Back, and off this time: nothing of the old state is kept.
  double_.on = false;
  appear();
  // The first read came with the first appearance, the second must come with this one. The source
  // is already off from the leaving, so isOn() alone could not show that the service was read
  // again.
  ASSERT_TRUE(spinUntil([&] { return double_.reads == 2; }));
  ASSERT_TRUE(becomes(false));
  announce(true);
  ASSERT_TRUE(becomes(true));
}

// Runs each test above once per desktop, two tests times two desktops.
INSTANTIATE_TEST_SUITE_P(
    Desktops, DoNotDisturbOnBus,
    ::testing::Values(DesktopCase{"NotificationServerInhibited", &kNotificationServer,
                                  makeNotificationServerDoNotDisturb},
                      DesktopCase{"XfconfDoNotDisturb", &kXfconf, makeXfconfDoNotDisturb}),
    [](const ::testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.name); });

// What else comes through the same signals is not the switch.
class DoNotDisturbSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_bus::application();
    ASSERT_TRUE(bus_.running());
    static int connections = 0;
    const int n = ++connections;
    sourceName_ = QStringLiteral("dnd-signals-source-%1").arg(n);
    doubleName_ = QStringLiteral("dnd-signals-double-%1").arg(n);
    // The temporary handle goes at once but the connection stays open under its name until
    // disconnectFromBus; the tests reach it again with QDBusConnection(sourceName_).
    ASSERT_TRUE(QDBusConnection::connectToBus(bus_.address(), sourceName_).isConnected());
    auto doubleBus = QDBusConnection::connectToBus(bus_.address(), doubleName_);
    ASSERT_TRUE(doubleBus.registerVirtualObject(kXfconf.path, &xfconfDouble_));
    ASSERT_TRUE(doubleBus.registerVirtualObject(kNotificationServer.path, &serverDouble_));
    ASSERT_TRUE(doubleBus.registerService(kXfconf.service));
    ASSERT_TRUE(doubleBus.registerService(kNotificationServer.service));
  }
  // The sources are locals of the test's body and so are already gone when this closes their
  // connection.
  void TearDown() override {
    QDBusConnection(doubleName_).unregisterObject(kXfconf.path);
    QDBusConnection(doubleName_).unregisterObject(kNotificationServer.path);
    QDBusConnection::disconnectFromBus(sourceName_);
    QDBusConnection::disconnectFromBus(doubleName_);
  }
  // The double's connection owns both service names, so no signal can be told apart by its sender;
  // only path, interface, member and arguments differ.
  void send(QDBusMessage signal) { ASSERT_TRUE(QDBusConnection(doubleName_).send(signal)); }

  PrivateBus bus_;
  SwitchDouble xfconfDouble_{kXfconf};
  SwitchDouble serverDouble_{kNotificationServer};
  QString sourceName_;
  QString doubleName_;
};

TEST_F(DoNotDisturbSignals, OtherPropertiesChannelsAndRemovalsAreToldApart) {
  // Both hear the same connection in order, so a signal one of them heard
  // after another's means the other's had been handled.
  xfconfDouble_.on = true;
  serverDouble_.on = true;
  auto xfconf = makeXfconfDoNotDisturb(QDBusConnection(sourceName_));
  auto server = makeNotificationServerDoNotDisturb(QDBusConnection(sourceName_));
  ASSERT_TRUE(spinUntil([&] { return xfconf->isOn() && server->isOn(); }));

  auto otherChannel = QDBusMessage::createSignal(kXfconf.path, QStringLiteral("org.xfce.Xfconf"),
                                                 QStringLiteral("PropertyChanged"));
  otherChannel << QStringLiteral("xfwm4") << QStringLiteral("/do-not-disturb")
               << QVariant::fromValue(QDBusVariant(false));
  send(otherChannel);
  send(kNotificationServer.changeSignal(false));
  ASSERT_TRUE(spinUntil([&] { return !server->isOn(); }));
  EXPECT_TRUE(xfconf->isOn()) << "another channel's property was taken for the switch";

  // Turned on again first, so that either of the two signals below, both carrying false, would
  // show if it were taken for the switch.
  send(kNotificationServer.changeSignal(true));
  auto otherProperty = QDBusMessage::createSignal(kNotificationServer.path,
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("PropertiesChanged"));
  otherProperty << QStringLiteral("org.freedesktop.Notifications")
                << QVariantMap{{QStringLiteral("Other"), false}} << QStringList{};
  send(otherProperty);
  auto otherInterface = QDBusMessage::createSignal(
      kNotificationServer.path, QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("PropertiesChanged"));
  // The right property name on the right path, but for an interface that is not the notification
  // server's.
  otherInterface << QStringLiteral("org.kde.NotificationManager")
                 << QVariantMap{{QStringLiteral("Inhibited"), false}} << QStringList{};
  send(otherInterface);
  send(kXfconf.changeSignal(false));
  ASSERT_TRUE(spinUntil([&] { return !xfconf->isOn(); }));
  EXPECT_TRUE(server->isOn()) << "another property or interface was taken for the switch";

  send(kXfconf.changeSignal(true));
  ASSERT_TRUE(spinUntil([&] { return xfconf->isOn(); }));
  // A removal carries no value. xfconfDouble_ would still answer a read with on, so the source has
  // to take the removal itself as off.
  auto removed = QDBusMessage::createSignal(kXfconf.path, QStringLiteral("org.xfce.Xfconf"),
                                            QStringLiteral("PropertyRemoved"));
  removed << QStringLiteral("xfce4-notifyd") << QStringLiteral("/do-not-disturb");
  send(removed);
  ASSERT_TRUE(spinUntil([&] { return !xfconf->isOn(); }));

  // Invalidated rather than sent: read again, and a refused read is off.
  serverDouble_.refuse = true;
  auto invalidated = QDBusMessage::createSignal(kNotificationServer.path,
                                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                                QStringLiteral("PropertiesChanged"));
  invalidated << QStringLiteral("org.freedesktop.Notifications") << QVariantMap{}
              << QStringList{QStringLiteral("Inhibited")};
  send(invalidated);
  ASSERT_TRUE(spinUntil([&] { return !server->isOn(); }));
  // One read at the start and the refused one now; the signals in between that carried values, or
  // concerned something else, caused none. The double's switch is still on, so the off above came
  // from the refusal.
  EXPECT_EQ(serverDouble_.reads, 2);
}

}  // namespace
}  // namespace bonko
