#include "core/strict_json.h"

#include <set>
#include <vector>

namespace bonko {

std::variant<StrictJson, JsonSyntaxError> parseStrictJson(std::string_view text) {
  using nlohmann::json;
  StrictJson result;
  std::vector<std::set<std::string>> openObjects;
  std::string currentTopKey;

  auto track = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        openObjects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        openObjects.pop_back();
        break;
      case json::parse_event_t::key: {
        const auto& key = parsed.get_ref<const std::string&>();
        if (openObjects.size() == 1) currentTopKey = key;
        if (!openObjects.back().insert(key).second) {
          result.duplicates.try_emplace(currentTopKey, key);
        }
        break;
      }
      default:
        break;
    }
    return true;
  };

  // Beside syntax errors the parser throws for numbers a double cannot hold (1e400);
  // both are the caller's malformed input, never a reason to take the program down.
  try {
    result.value = json::parse(text.begin(), text.end(), track);
  } catch (const json::exception& error) {
    return JsonSyntaxError{error.what()};
  }
  return result;
}

}  // namespace bonko
