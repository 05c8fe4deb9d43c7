/*
 * Checks made before any sync request: the shape of a draft id, a script's size in UTF-16 units,
 * and the trimmed, length-capped title sent to the service.
 */
#include "sync/draft_rules.hpp"

#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace qf::sync {

bool well_formed_id(std::string_view id) noexcept {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? id[i] != '-' : !text::is_ascii_hex_digit(id[i])) return false;
  }
  return true;
}

bool within_sync_limit(std::string_view text) noexcept {
  // Every UTF-16 unit takes at least one byte, so a short enough text needs no counting.
  return text.size() <= sync_size_limit || text::utf16_length(text) <= sync_size_limit;
}

std::string title_for_server(std::string_view title) {
  title = text::trim_white_space(title);
  std::size_t units = 0, end = 0;
  while (end < title.size()) {
    std::size_t length = text::utf8_sequence_length(title.substr(end));
    if (length == 0) length = 1;
    // A four-byte UTF-8 sequence is a character outside the Basic Multilingual Plane and costs two
    // UTF-16 units. Every other sequence costs one, as does a byte that starts no sequence, which
    // is stepped over one byte at a time.
    const std::size_t cost = length == 4 ? 2 : 1;
    // The cut falls before a character that would pass 200 units: 199 units followed by a
    // four-byte character ends at 199.
    if (units + cost > 200) break;
    units += cost;
    end += length;
  }
  // Trimmed again because the cut can leave blanks at the end.
  const std::string_view kept = text::trim_white_space(title.substr(0, end));
  return kept.empty() ? std::string("Untitled") : std::string(kept);
}

}  // namespace qf::sync
