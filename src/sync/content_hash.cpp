#include "sync/content_hash.hpp"

#include <glib.h>

#include <memory>

namespace qf::sync {

std::string content_hash(std::string_view text) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
  // GLib takes a signed length: feed very large texts in parts.
  constexpr std::size_t part = 1 << 30;
  for (std::size_t at = 0; at < text.size(); at += part) {
    const std::string_view piece = text.substr(at, part);
    g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(piece.data()), static_cast<gssize>(piece.size()));
  }
  return g_checksum_get_string(sum.get());
}

}  // namespace qf::sync
