#pragma once
#include <brotli/encode.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace qf::config {

// `content` compressed as the page build stores an embedded file.
inline std::vector<std::uint8_t> brotli(std::string_view content) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, content.size(), reinterpret_cast<const std::uint8_t*>(content.data()),
                        &size, out.data());
  out.resize(size);
  return out;
}

}  // namespace qf::config
