#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace bonko {

// Which events the page listens to. Only the main thread touches it.
class EventSubscriptions {
 public:
  std::uint64_t add(const std::string& event) {
    const std::uint64_t id = ++lastId_;
    byEvent_[event].insert(id);
    return id;
  }

  void remove(const std::string& event, std::uint64_t id) {
    auto it = byEvent_.find(event);
    if (it == byEvent_.end()) return;
    it->second.erase(id);
    if (it->second.empty()) byEvent_.erase(it);
  }

  bool wanted(const std::string& event) const { return byEvent_.contains(event); }

  // The page that listened is gone; a new one listens afresh.
  void clear() { byEvent_.clear(); }

 private:
  std::uint64_t lastId_ = 0;
  std::map<std::string, std::set<std::uint64_t>> byEvent_;
};

}  // namespace bonko
