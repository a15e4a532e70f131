#pragma once

#include <QApplication>
#include <cstdint>
#include <memory>

#include "lib/app_context.h"
#include "shell/single_instance.h"

namespace bonko {

// Whether this start runs: as the one instance, or without the guard when the
// lock cannot be had but nobody else holds it (said on standard error); or it has
// handed over to the running one; or it must not run (no private place for the
// lock and channel, or a Bonko holds the lock and cannot be told; said too).
struct InstanceClaim {
  enum class Verdict : std::uint8_t { Run, HandedOver, Refused };
  std::unique_ptr<SingleInstance> instance;
  Verdict verdict = Verdict::Run;
};
InstanceClaim claimInstance(const AppContext& context, bool startInTray);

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
