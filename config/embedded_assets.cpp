/*
 * Decodes embedded brotli streams and looks assets up by key. The table indexes the compiled-in
 * set once and decompresses on every get, keeping no decoded copy.
 */
#include "config/embedded_assets.hpp"

#include <brotli/decode.h>

#include <memory>

namespace qf::config {

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream) {
  // The unique_ptr with the library's destroy function frees the decoder on every return path.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(stream.size());
  std::uint8_t buffer[4096];
  const std::uint8_t* next_in = stream.data();
  std::size_t available_in = stream.size();
  for (;;) {
    std::uint8_t* next_out = buffer;
    std::size_t available_out = sizeof buffer;
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Appended before the result is examined, so the bytes of the final round and of every round
    // that filled the buffer are all kept.
    out.insert(out.end(), buffer, next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean it is not one whole stream.
        if (available_in != 0) return std::nullopt;
        return out;
      // The buffer is full; the next round reuses it now that its bytes have been copied out.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: continue;
      // All input is supplied at once, so a request for more means the stream ends early.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
      default: return std::nullopt;
    }
  }
}

AssetTable::AssetTable(EmbeddedAssetSet set) : set_(set) {
  index_.reserve(set_.assets.size());
  // emplace ignores a repeated key, so with duplicates the first asset wins. The index holds views
  // into the set's keys, which must outlive the table.
  for (std::size_t i = 0; i < set_.assets.size(); ++i) index_.emplace(set_.assets[i].key, i);
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  const EmbeddedAsset& asset = set_.assets[found->second];
  return brotli_decompress({asset.stored, asset.stored_size});
}

// Ignores the key and copies the global list for every HTML asset.
std::vector<HashSource> AssetTable::hash_sources(std::string_view) const {
  return {set_.global_hashes.begin(), set_.global_hashes.end()};
}

}  // namespace qf::config
