/*
 * Passes log lines to one process-wide writer held in an atomic pointer.
 */
#include "platform/platform_log.h"

#include <atomic>

namespace bonko {
namespace {

std::atomic<PlatformLogWriter> currentWriter{nullptr};

}  // namespace

void platformLog(LogLevel level, std::string_view message) {
  // Loaded once, so the pointer tested is the pointer called, even if another thread clears it.
  if (const PlatformLogWriter writer = currentWriter.load(std::memory_order_acquire)) {
    writer(level, message);
  }
}

PlatformLogScope::PlatformLogScope(PlatformLogWriter writer) {
  currentWriter.store(writer, std::memory_order_release);
}

PlatformLogScope::~PlatformLogScope() { currentWriter.store(nullptr, std::memory_order_release); }

}  // namespace bonko
