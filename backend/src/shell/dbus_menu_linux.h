#pragma once

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class QAction;
class QMenu;

namespace bonko {

// The shapes com.canonical.dbusmenu sends: one entry with its properties and,
// as variants of the same shape, its children.
struct DBusMenuLayout {
  int id = 0;
  QVariantMap properties;
  QVariantList children;
};

struct DBusMenuEntryProperties {
  int id = 0;
  QVariantMap properties;
};

struct DBusMenuEvent {
  int id = 0;
  QString eventId;
  QDBusVariant data;
  uint timestamp = 0;
};

// A menu's entries as a panel reads and clicks them over com.canonical.dbusmenu
// (the tray item's `Menu`). The menu's own actions are the entries, numbered from
// 1 in their order (0 is the root); a click triggers the action. Hosts that draw
// the menu themselves never see the QMenu.
class DBusMenu final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
  Q_PROPERTY(uint Version READ version)
  Q_PROPERTY(QString TextDirection READ textDirection)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

 public:
  // Once per process, before any menu is on the bus.
  static void registerTypes();

  explicit DBusMenu(QMenu& menu);

  uint version() const { return 3; }
  QString textDirection() const { return QStringLiteral("ltr"); }
  QString status() const { return QStringLiteral("normal"); }
  QStringList iconThemePath() const { return {}; }

 public slots:
  uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                 bonko::DBusMenuLayout& layout);
  QList<bonko::DBusMenuEntryProperties> GetGroupProperties(const QList<int>& ids,
                                                           const QStringList& propertyNames);
  QDBusVariant GetProperty(int id, const QString& name);
  void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
  QList<int> EventGroup(const QList<bonko::DBusMenuEvent>& events);
  bool AboutToShow(int id);
  QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

 signals:
  // The entries never change while the item is on the bus; hosts listen all the same.
  void LayoutUpdated(uint revision, int parent);

 private:
  QAction* entry(int id) const;
  QVariantMap propertiesOf(int id, const QStringList& names) const;
  bool click(int id);

  QPointer<QMenu> menu_;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEntryProperties& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEntryProperties& entry);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

}  // namespace bonko

Q_DECLARE_METATYPE(bonko::DBusMenuLayout)
Q_DECLARE_METATYPE(bonko::DBusMenuEntryProperties)
Q_DECLARE_METATYPE(bonko::DBusMenuEvent)
