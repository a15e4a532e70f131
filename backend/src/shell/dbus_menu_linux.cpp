#include "shell/dbus_menu_linux.h"

#include <QAction>
#include <QDBusError>
#include <QDBusMetaType>
#include <QMenu>
#include <QTimer>

namespace bonko {
namespace {

constexpr uint kRevision = 1;  // the entries are fixed for the item's life
constexpr int kRootId = 0;

QVariantMap only(QVariantMap properties, const QStringList& names) {
  if (names.isEmpty()) return properties;
  for (auto it = properties.begin(); it != properties.end();) {
    it = names.contains(it.key()) ? std::next(it) : properties.erase(it);
  }
  return properties;
}

}  // namespace

void DBusMenu::registerTypes() {
  qDBusRegisterMetaType<DBusMenuLayout>();
  qDBusRegisterMetaType<DBusMenuEntryProperties>();
  qDBusRegisterMetaType<QList<DBusMenuEntryProperties>>();
  qDBusRegisterMetaType<DBusMenuEvent>();
  qDBusRegisterMetaType<QList<DBusMenuEvent>>();
}

DBusMenu::DBusMenu(QMenu& menu) : menu_(&menu) {}

QAction* DBusMenu::entry(int id) const {
  if (!menu_) return nullptr;
  const QList<QAction*> actions = menu_->actions();
  return id >= 1 && id <= actions.size() ? actions[id - 1] : nullptr;
}

QVariantMap DBusMenu::propertiesOf(int id, const QStringList& names) const {
  if (id == kRootId)
    return only({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, names);
  const QAction* action = entry(id);
  if (!action) return {};
  QVariantMap properties{
      {QStringLiteral("visible"), action->isVisible()},
      {QStringLiteral("enabled"), action->isEnabled()},
  };
  if (action->isSeparator()) {
    properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
  } else {
    // An underscore marks the access key in these labels; ours has none.
    QString label = action->text();
    properties.insert(QStringLiteral("label"), label.replace(u'_', QStringLiteral("__")));
  }
  return only(std::move(properties), names);
}

uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         DBusMenuLayout& layout) {
  if (parentId != kRootId && !entry(parentId)) {
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu entry %1").arg(parentId));
    return kRevision;
  }
  layout = {parentId, propertiesOf(parentId, propertyNames), {}};
  if (parentId == kRootId && recursionDepth != 0 && menu_) {
    for (int id = 1; id <= menu_->actions().size(); ++id) {
      layout.children.append(
          QVariant::fromValue(DBusMenuLayout{id, propertiesOf(id, propertyNames), {}}));
    }
  }
  return kRevision;
}

QList<DBusMenuEntryProperties> DBusMenu::GetGroupProperties(const QList<int>& ids,
                                                            const QStringList& propertyNames) {
  QList<DBusMenuEntryProperties> found;
  for (const int id : ids) {
    if (id == kRootId || entry(id)) found.append({id, propertiesOf(id, propertyNames)});
  }
  return found;
}

QDBusVariant DBusMenu::GetProperty(int id, const QString& name) {
  const QVariantMap properties = propertiesOf(id, {name});
  if (!properties.contains(name)) {
    sendErrorReply(QDBusError::InvalidArgs,
                   QStringLiteral("no property %1 on %2").arg(name).arg(id));
    return {};
  }
  return QDBusVariant(properties.value(name));
}

bool DBusMenu::click(int id) {
  QAction* action = entry(id);
  if (!action) return false;
  // After the reply has gone: Quit would otherwise end the program before the
  // panel hears that its click arrived.
  if (action->isEnabled()) QTimer::singleShot(0, action, &QAction::trigger);
  return true;
}

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
  if (id != kRootId && !entry(id)) {
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu entry %1").arg(id));
    return;
  }
  if (eventId == QLatin1String("clicked")) click(id);
}

QList<int> DBusMenu::EventGroup(const QList<DBusMenuEvent>& events) {
  QList<int> idErrors;
  for (const DBusMenuEvent& event : events) {
    if (event.id != kRootId && !entry(event.id)) {
      idErrors.append(event.id);
    } else if (event.eventId == QLatin1String("clicked")) {
      click(event.id);
    }
  }
  return idErrors;
}

bool DBusMenu::AboutToShow(int) { return false; }

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
  for (const int id : ids) {
    if (id != kRootId && !entry(id)) idErrors.append(id);
  }
  return {};
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayout& layout) {
  argument.beginStructure();
  argument << layout.id << layout.properties;
  argument.beginArray(QMetaType::fromType<QDBusVariant>());
  for (const QVariant& child : layout.children) argument << QDBusVariant(child);
  argument.endArray();
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayout& layout) {
  argument.beginStructure();
  argument >> layout.id >> layout.properties;
  layout.children.clear();
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    layout.children.append(child.variant());
  }
  argument.endArray();
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEntryProperties& entry) {
  argument.beginStructure();
  argument << entry.id << entry.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEntryProperties& entry) {
  argument.beginStructure();
  argument >> entry.id >> entry.properties;
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event) {
  argument.beginStructure();
  argument << event.id << event.eventId << event.data << event.timestamp;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event) {
  argument.beginStructure();
  argument >> event.id >> event.eventId >> event.data >> event.timestamp;
  argument.endStructure();
  return argument;
}

}  // namespace bonko
