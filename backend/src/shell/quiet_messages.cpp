#include "shell/quiet_messages.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>

namespace bonko {
namespace {

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

void installQuietMessageHandler() {
  if (qEnvironmentVariableIsEmpty("BONKO_DEBUG")) qInstallMessageHandler(quietHandler);
}

}  // namespace bonko
