#pragma once

#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/event_subscriptions.h"
#include "core/remote_command.h"
#include "lib/backend_commands.h"
#include "shell/single_instance.h"

namespace bonko {

// Carries out what a later start asks of this one. Pauses belong to the page
// (it keeps and stores them), so a pause or resume is passed on to it and
// answered once the page reports back; the status is answered from the page's
// last report and the idle time as the page itself would read it.
class RemoteControl {
 public:
  struct Links {
    BackendCommands& commands;
    const EventSubscriptions& subscriptions;
    std::function<void(const std::string& event, const std::string& payloadJson)> emitToPage;
    std::function<void()> showWindow;
    // True from the page's loss until it has loaded again.
    std::function<bool()> pageLost;
  };

  explicit RemoteControl(Links links);

  void handle(const RemoteCommand& command, SingleInstance::Reply reply);
  // The page is gone: what it was asked is answered now, not after the wait.
  void pageLost();

 private:
  void passToPage(const std::string& payload, SingleInstance::Reply reply);
  void answerWaiting(const std::string& line);

  Links links_;
  // Replies owed to starts whose pause or resume the page has not yet reported.
  std::vector<SingleInstance::Reply> waiting_;
  QTimer pageTimeout_;
};

}  // namespace bonko
