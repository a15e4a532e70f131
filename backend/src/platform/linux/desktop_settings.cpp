// What the desktop asks of programs, read from GSettings by GLib's own `gsettings`
// tool rather than in this process: GSettings' usual backend (dconf) watches for
// changes over GLib's shared session bus connection, which raises SIGTERM in the
// whole process when the bus goes away. The program outlives a bus restart
// (`dbus/session_bus`); a child process that reads one key and ends cannot harm
// that. A desktop without the tool or the schema (not GNOME) asks for nothing.
#include <QByteArray>
#include <QLoggingCategory>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/platform.h"

namespace bonko {
namespace {

Q_LOGGING_CATEGORY(lcDesktop, "bonko.desktop")

// It reads a file and ends; a start of several seconds means a machine in
// trouble, and the answer is then "nothing asked" rather than a page kept waiting.
constexpr int kGsettingsWaitMs = 2000;

// The boolean `key` of `schema`; false when the desktop does not have it.
bool desktopBoolean(const QString& schema, const QString& key) {
  QProcess gsettings;
  gsettings.setProcessChannelMode(QProcess::SeparateChannels);
  gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
  if (!gsettings.waitForStarted(kGsettingsWaitMs)) return false;  // no GLib tools: not GNOME
  if (!gsettings.waitForFinished(kGsettingsWaitMs)) {
    qCWarning(lcDesktop, "gsettings did not answer %s %s in %d ms: taken as off",
              qPrintable(schema), qPrintable(key), kGsettingsWaitMs);
    gsettings.kill();
    gsettings.waitForFinished(kGsettingsWaitMs);
    return false;
  }
  // A schema or key this desktop lacks ends it with 1 and a line on its standard error.
  if (gsettings.exitStatus() != QProcess::NormalExit || gsettings.exitCode() != 0) return false;
  return gsettings.readAllStandardOutput().trimmed() == QByteArrayLiteral("true");
}

}  // namespace

bool desktopShowsSounds() {
  return desktopBoolean(QStringLiteral("org.gnome.desktop.wm.preferences"),
                        QStringLiteral("visual-bell"));
}

}  // namespace bonko
