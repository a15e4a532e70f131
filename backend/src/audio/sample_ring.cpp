#include "audio/sample_ring.h"

#include <algorithm>

namespace bonko {

std::size_t SampleRing::space() const {
  return data_.size() -
         (written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire));
}

std::size_t SampleRing::push(std::span<const float> samples) {
  const std::size_t written = written_.load(std::memory_order_relaxed);
  const std::size_t count = std::min(samples.size(), space());
  for (std::size_t i = 0; i < count; ++i) data_[(written + i) % data_.size()] = samples[i];
  written_.store(written + count, std::memory_order_release);
  return count;
}

std::size_t SampleRing::pop(std::span<float> out) {
  const std::size_t read = read_.load(std::memory_order_relaxed);
  const std::size_t available = written_.load(std::memory_order_acquire) - read;
  const std::size_t count = std::min(out.size(), available);
  for (std::size_t i = 0; i < count; ++i) out[i] = data_[(read + i) % data_.size()];
  read_.store(read + count, std::memory_order_release);
  return count;
}

void SampleRing::clear() {
  written_.store(0, std::memory_order_relaxed);
  read_.store(0, std::memory_order_relaxed);
}

}  // namespace bonko
