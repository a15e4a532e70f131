// The strict JSON reader on any text: it answers a document or a syntax error,
// never anything else; a document it accepts can be written out again.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "core/strict_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = bonko::parseStrictJson(text);
  if (auto* json = std::get_if<bonko::StrictJson>(&parsed)) {
    (void)json->value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return 0;
}
