#include "lib/app_context.h"

#include <QFile>
#include <QThread>

namespace bonko {
namespace {

constexpr int kIconSide = 16;
constexpr qsizetype kIconBytes = kIconSide * kIconSide * 4;
constexpr uint kContextThreadStack = 8 * 1024 * 1024;

std::optional<AppContext> buildInPlace(ContextError& error) {
  AppContext context;
  QFile iconFile(QStringLiteral(":/icons/icon-16x16.rgba"));
  if (!iconFile.open(QIODevice::ReadOnly)) {
    error.message = QStringLiteral("the default window icon is not embedded");
    return std::nullopt;
  }
  const QByteArray pixels = iconFile.readAll();
  if (pixels.size() != kIconBytes) {
    error.message = QStringLiteral("the default window icon has %1 bytes, not %2")
                        .arg(pixels.size())
                        .arg(kIconBytes);
    return std::nullopt;
  }
  context.defaultWindowIcon = QImage(reinterpret_cast<const uchar*>(pixels.constData()), kIconSide,
                                     kIconSide, kIconSide * 4, QImage::Format_RGBA8888)
                                  .copy();
  return context;
}

}  // namespace

std::optional<AppContext> buildAppContext(ContextError& error) {
  std::optional<AppContext> context;
  std::unique_ptr<QThread> builder(QThread::create([&] { context = buildInPlace(error); }));
  builder->setStackSize(kContextThreadStack);
  builder->start();
  builder->wait();
  if (!builder->isFinished()) {
    error.message = QStringLiteral("the context-building thread could not run");
    return std::nullopt;
  }
  return context;
}

}  // namespace bonko
