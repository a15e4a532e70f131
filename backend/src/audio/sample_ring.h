#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

namespace bonko {

// Samples from one producer thread to one consumer thread (the output library's
// callback) without locks, so the callback never waits for the decoder.
class SampleRing {
 public:
  explicit SampleRing(std::size_t capacity) : data_(capacity) {}

  std::size_t capacity() const { return data_.size(); }
  std::size_t space() const;

  // Producer: copies what fits; returns how many samples were taken.
  std::size_t push(std::span<const float> samples);
  // Consumer: copies out what is there; returns how many samples were given.
  std::size_t pop(std::span<float> out);
  // Only while neither side runs.
  void clear();

 private:
  std::vector<float> data_;
  // Running totals; their difference is the fill level.
  std::atomic<std::size_t> written_{0};
  std::atomic<std::size_t> read_{0};
};

}  // namespace bonko
