#pragma once
#include <cstdint>
#include <string>

// The two contents the crash harness writes in turn: 1 MiB each, the same size, different in
// every 4-byte word, so that a file made of parts of both is easy to tell from either.
namespace qf::test {

inline std::string crash_content(int which) {
  std::string bytes(std::size_t{1} << 20, '\0');
  std::uint32_t state = which == 0 ? 0x12345678u : 0x9E3779B9u;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    state = state * 1664525u + 1013904223u;
    for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<char>((state >> (8 * k)) & 0xFF);
  }
  return bytes;
}

}  // namespace qf::test
