#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QtEndian>
#include <algorithm>

#include "shell/dbus_menu_linux.h"
#include "shell/log_categories.h"
#include "shell/status_notifier_item.h"
#include "shell/status_notifier_watcher_linux.h"

namespace bonko {

// One image of an icon as the item sends it: ARGB32, in network byte order.
struct IconPixmap {
  int width = 0;
  int height = 0;
  QByteArray argb;
};
using IconPixmaps = QList<IconPixmap>;

struct ItemToolTip {
  QString iconName;
  IconPixmaps images;
  QString title;
  QString description;
};

}  // namespace bonko

Q_DECLARE_METATYPE(bonko::IconPixmap)
Q_DECLARE_METATYPE(bonko::ItemToolTip)

namespace bonko {
namespace {

constexpr char kItemPath[] = "/StatusNotifierItem";
constexpr char kMenuPath[] = "/MenuBar";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
// Panels pick the size nearest their own and scale it. An icon drawn at fewer
// sizes answers with its largest for the rest: each size is sent once.
constexpr int kPixmapSides[] = {16, 32, 64};

IconPixmaps pixmapsOf(const QIcon& icon) {
  IconPixmaps pixmaps;
  for (const int side : kPixmapSides) {
    const QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    const bool sent = std::any_of(pixmaps.begin(), pixmaps.end(), [&](const IconPixmap& known) {
      return known.width == image.width() && known.height == image.height();
    });
    if (image.isNull() || sent) continue;
    const qsizetype pixels = qsizetype{image.width()} * image.height();
    QByteArray argb(pixels * 4, Qt::Uninitialized);
    qToBigEndian<quint32>(image.constBits(), pixels, argb.data());
    pixmaps.append({image.width(), image.height(), argb});
  }
  return pixmaps;
}

void registerTypesOnce() {
  static const bool registered = [] {
    qDBusRegisterMetaType<IconPixmap>();
    qDBusRegisterMetaType<IconPixmaps>();
    qDBusRegisterMetaType<ItemToolTip>();
    DBusMenu::registerTypes();
    return true;
  }();
  (void)registered;
}

}  // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const IconPixmap& pixmap) {
  argument.beginStructure();
  argument << pixmap.width << pixmap.height << pixmap.argb;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, IconPixmap& pixmap) {
  argument.beginStructure();
  argument >> pixmap.width >> pixmap.height >> pixmap.argb;
  argument.endStructure();
  return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ItemToolTip& tip) {
  argument.beginStructure();
  argument << tip.iconName << tip.images << tip.title << tip.description;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ItemToolTip& tip) {
  argument.beginStructure();
  argument >> tip.iconName >> tip.images >> tip.title >> tip.description;
  argument.endStructure();
  return argument;
}

// The object a panel talks to, org.kde.StatusNotifierItem. Its images are drawn
// once; a change of status or tooltip is announced with the signal the panel
// listens for, and the panel then reads the property again.
class StatusNotifierItemObject final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
  Q_PROPERTY(QString Category READ category)
  Q_PROPERTY(QString Id READ id)
  Q_PROPERTY(QString Title READ title)
  Q_PROPERTY(QString Status READ status)
  Q_PROPERTY(int WindowId READ windowId)
  Q_PROPERTY(QString IconName READ noName)
  Q_PROPERTY(bonko::IconPixmaps IconPixmap READ iconPixmap)
  Q_PROPERTY(QString OverlayIconName READ noName)
  Q_PROPERTY(bonko::IconPixmaps OverlayIconPixmap READ noPixmaps)
  Q_PROPERTY(QString AttentionIconName READ noName)
  Q_PROPERTY(bonko::IconPixmaps AttentionIconPixmap READ attentionIconPixmap)
  Q_PROPERTY(QString AttentionMovieName READ noName)
  Q_PROPERTY(bonko::ItemToolTip ToolTip READ toolTip)
  Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
  Q_PROPERTY(QDBusObjectPath Menu READ menuPath)

 public:
  StatusNotifierItemObject(const StatusNotifierItem::Look& look, QMenu& menu,
                           std::function<void()> activate)
      : image_(pixmapsOf(look.image)),
        attentionImage_(pixmapsOf(look.attentionImage)),
        tooltip_(look.tooltip),
        attention_(look.attention),
        menu_(&menu),
        activate_(std::move(activate)) {}

  QString category() const { return QStringLiteral("ApplicationStatus"); }
  QString id() const { return QGuiApplication::desktopFileName(); }
  QString title() const { return QGuiApplication::applicationDisplayName(); }
  QString status() const {
    return attention_ ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
  }
  int windowId() const { return 0; }
  QString noName() const { return {}; }
  IconPixmaps noPixmaps() const { return {}; }
  IconPixmaps iconPixmap() const { return image_; }
  IconPixmaps attentionIconPixmap() const { return attentionImage_; }
  ItemToolTip toolTip() const { return {{}, {}, tooltip_, {}}; }
  bool itemIsMenu() const { return false; }
  QDBusObjectPath menuPath() const { return QDBusObjectPath(QString::fromLatin1(kMenuPath)); }

  void setTooltip(const QString& text) {
    if (text == tooltip_) return;
    tooltip_ = text;
    emit NewToolTip();
  }

  void setAttention(bool wanted) {
    if (wanted == attention_) return;
    attention_ = wanted;
    // A panel that skipped the attention image while none was wanted reads it now.
    if (attention_) emit NewAttentionIcon();
    emit NewStatus(status());
  }

 public slots:
  void Activate(int, int) { activate_(); }
  // The middle button and the wheel mean nothing here.
  void SecondaryActivate(int, int) {}
  void Scroll(int, const QString&) {}
  // For panels that draw no menu of their own from com.canonical.dbusmenu.
  void ContextMenu(int x, int y) {
    if (menu_) menu_->popup(QPoint(x, y));
  }

 signals:
  void NewTitle();
  void NewIcon();
  void NewAttentionIcon();
  void NewOverlayIcon();
  void NewToolTip();
  void NewStatus(const QString& status);

 private:
  IconPixmaps image_;
  IconPixmaps attentionImage_;
  QString tooltip_;
  bool attention_;
  QPointer<QMenu> menu_;
  std::function<void()> activate_;
};

// The item's objects on one bus connection and the name it is known by there;
// gone from the bus with it, which tells the watcher the item has left.
struct StatusNotifierItem::Exported {
  Exported(QDBusConnection connection, const Look& look, QMenu& menu,
           std::function<void()> activate)
      : bus(std::move(connection)), item(look, menu, std::move(activate)), menu(menu) {}

  ~Exported() {
    bus.unregisterObject(QString::fromLatin1(kMenuPath));
    bus.unregisterObject(QString::fromLatin1(kItemPath));
    if (ownsName) bus.unregisterService(service);
  }

  QDBusConnection bus;
  QString service;
  bool ownsName = false;
  StatusNotifierItemObject item;
  DBusMenu menu;
};

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::registerWithWatcher(
    const Look& look, QMenu& menu, std::function<void()> activate) {
  QDBusConnection bus = liveSessionBus();
  if (!statusNotifierWatcherPresent(bus)) return nullptr;
  registerTypesOnce();
  auto exported = std::make_unique<Exported>(bus, look, menu, std::move(activate));
  constexpr auto kExport = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                           QDBusConnection::ExportAllProperties;
  if (!bus.registerObject(QString::fromLatin1(kItemPath), &exported->item, kExport) ||
      !bus.registerObject(QString::fromLatin1(kMenuPath), &exported->menu, kExport)) {
    qCWarning(lcTray) << "the tray item's objects could not be put on the session bus";
    return nullptr;
  }
  // A name of the item's own, as panels expect; a new one for each item, so the
  // watcher never mistakes it for the one it saw leave.
  static int items = 0;
  exported->service = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(++items);
  exported->ownsName = bus.registerService(exported->service);
  if (!exported->ownsName) {
    qCInfo(lcTray) << "the tray item goes by its connection's name:" << bus.lastError().message();
    exported->service = bus.baseService();
  }

  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kStatusNotifierWatcherService), QString::fromLatin1(kWatcherPath),
      QString::fromLatin1(kStatusNotifierWatcherService),
      QStringLiteral("RegisterStatusNotifierItem"));
  call << exported->service;
  // Parented to the item: an answer after the item has gone is not waited for.
  auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(call), &exported->item);
  QObject::connect(answer, &QDBusPendingCallWatcher::finished, answer,
                   [service = exported->service](QDBusPendingCallWatcher* finished) {
                     const QDBusPendingReply<> reply = *finished;
                     if (reply.isError()) {
                       qCWarning(lcTray) << "the StatusNotifierWatcher did not take the tray item:"
                                         << reply.error().message();
                     } else {
                       qCInfo(lcTray) << "tray item" << service << "registered";
                     }
                     finished->deleteLater();
                   });
  return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(std::move(exported)));
}

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<Exported> exported)
    : exported_(std::move(exported)) {}

StatusNotifierItem::~StatusNotifierItem() = default;

void StatusNotifierItem::setTooltip(const QString& text) { exported_->item.setTooltip(text); }

void StatusNotifierItem::setAttention(bool wanted) { exported_->item.setAttention(wanted); }

}  // namespace bonko

#include "status_notifier_item_linux.moc"
