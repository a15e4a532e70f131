#pragma once

#include <cstddef>
#include <random>

namespace bonko {

// An index in [0, count), every one equally likely (no modulo bias). count > 0.
template <class Generator>
std::size_t uniformIndex(std::size_t count, Generator& generator) {
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator);
}

// This thread's generator, seeded once from the system's entropy source.
std::mt19937_64& threadRandomGenerator();

}  // namespace bonko
