#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace bonko {

// A JSON document plus the names of top-level keys under which some object repeats
// a key. A plain parse keeps the last of two equal keys and so silently picks one
// meaning; callers that care reject such arguments instead.
struct StrictJson {
  nlohmann::json value;
  // top-level key -> the key that was repeated (at that level or below it)
  std::map<std::string, std::string> duplicates;
};

struct JsonSyntaxError {
  std::string message;
};

std::variant<StrictJson, JsonSyntaxError> parseStrictJson(std::string_view text);

}  // namespace bonko
