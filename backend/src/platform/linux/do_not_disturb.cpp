// The desktop's Do Not Disturb, wherever this session's desktop keeps it: on
// while any of them says so.
#include "platform/linux/dbus/do_not_disturb.h"

#include <memory>
#include <vector>

#include "platform/linux/gsettings_watch.h"
#include "platform/platform.h"

namespace bonko {
namespace {

// GNOME (and the desktops built on its settings) turn the notification banners
// off for Do Not Disturb.
class BannersOff final : public DoNotDisturbSource {
 public:
  bool isOn() override { return banners_.value() == false; }

 private:
  GsettingsBooleanWatch banners_{"org.gnome.desktop.notifications", "show-banners"};
};

class AnyDoNotDisturb final : public DoNotDisturbSource {
 public:
  explicit AnyDoNotDisturb(std::vector<std::unique_ptr<DoNotDisturbSource>> sources)
      : sources_(std::move(sources)) {}

  // Every source is asked: each follows its own bus or child as it is asked.
  bool isOn() override {
    bool on = false;
    for (const auto& source : sources_) on = source->isOn() || on;
    return on;
  }

 private:
  std::vector<std::unique_ptr<DoNotDisturbSource>> sources_;
};

}  // namespace

std::unique_ptr<DoNotDisturbSource> makeDoNotDisturbSource() {
  std::vector<std::unique_ptr<DoNotDisturbSource>> sources;
  sources.push_back(makeSessionBusDoNotDisturb());
  sources.push_back(std::make_unique<BannersOff>());
  return std::make_unique<AnyDoNotDisturb>(std::move(sources));
}

}  // namespace bonko
