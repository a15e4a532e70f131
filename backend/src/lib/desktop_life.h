#pragma once

#include <QApplication>
#include <memory>

#include "lib/app_context.h"
#include "shell/single_instance.h"

namespace bonko {

// The one instance, or nullptr when this start has handed over to the running
// one (`handedOver` set) or runs without the guard (said on standard error).
std::unique_ptr<SingleInstance> claimInstance(const AppContext& context, bool startInTray,
                                              bool& handedOver);

// A start that only drives the running instance (`bonko --pause 30m` and the
// like): passes the command on, prints what a script needs, and gives the exit
// code (see command_line.h).
int sendToRunningInstance(const QString& applicationId, const RemoteCommand& command);

// At log-out the session manager asks to save, then ends the program with an
// ordinary quit (as SIGTERM does), so the page's storage is written. It must not
// restore Bonko at the next log-in as well: the autostart entry, if the user
// wants one, starts it in the tray; a restored copy would open its window.
void askSessionManagerNotToRestore(QApplication& app);

}  // namespace bonko
